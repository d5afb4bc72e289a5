// Row kernels of the frame copies, one set per instruction-set level of the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace frame_copy_kernels {

// Cached stores keep what they write in the cache for whoever reads the image next; streaming
// stores bypass it, which pays only when the frame would push itself out of the cache anyway.
enum class Store { kCached, kStreaming };

struct KernelSet {
  const char* name;
  // Pixels 0 .. width − 1 of one blue-green-red row into one row of each plane.
  void (*split_row)(const uint8_t* bgr, int32_t width, uint8_t* red, uint8_t* green, uint8_t* blue,
                    Store store);
  // Byte `channel` (0 blue, 1 green, 2 red) of pixels 0 .. width − 1 into one plane row. The
  // source row of the same width at `upcoming` is fetched into the cache along the way; without
  // one, the kernel fetches its own source ahead.
  void (*pick_row)(const uint8_t* bgr, int32_t width, int32_t channel, uint8_t* plane,
                   const uint8_t* upcoming, Store store);
  // count bytes from src to dst, 255 written as 254.
  void (*clamp_copy)(uint8_t* dst, const uint8_t* src, size_t count, Store store);
  // count bytes from src to dst as they are.
  void (*copy)(uint8_t* dst, const uint8_t* src, size_t count, Store store);
  // Makes streaming stores visible to other threads before the caller hands the image on.
  void (*drain)();
};

// The sets this machine can run, slowest first; empty where no vector path exists.
std::span<const KernelSet* const> AvailableKernelSets();

// The fastest set this machine can run, or null when only the plain path is available.
const KernelSet* BestKernelSet();

}  // namespace frame_copy_kernels
