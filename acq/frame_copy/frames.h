// Whole frames walked row by row over one kernel set: the row order, the banding of the
// three-pass extraction and the choice of stores live here, the pixel work in the kernels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "acq/frame_copy/kernels.h"

namespace frame_copy_frames {

using frame_copy_kernels::KernelSet;
using frame_copy_kernels::Store;

// How the extraction goes over the frame, by the host's first-level cache answer in KiB: above
// 8 all planes in one pass, otherwise one plane per pass.
enum class Passes { kOne, kThree };
Passes PassesFor(int64_t first_level_cache_kib);

// Cached stores for frames that fit the cache; streaming stores beyond.
Store StoreFor(size_t bytes_written);

// Source row r into plane row height − 1 − r, all three planes in one pass over the frame.
void ExtractOnePass(const KernelSet& kernels, Store store, const uint8_t* bgr, int32_t width,
                    int32_t height, uint8_t* plane0, uint8_t* plane1, uint8_t* plane2);

// The same planes written one at a time (red, green, blue): one pass per plane over each band
// of rows, a band small enough to stay in the cache, so the frame is fetched from memory once.
void ExtractThreePasses(const KernelSet& kernels, Store store, const uint8_t* bgr, int32_t width,
                        int32_t height, uint8_t* plane0, uint8_t* plane1, uint8_t* plane2);

// count bytes from src to dst, 255 written as 254.
void ClampCopy(const KernelSet& kernels, Store store, uint8_t* dst, const uint8_t* src,
               int32_t count);

// count bytes from src to dst as they are.
void Copy(const KernelSet& kernels, Store store, uint8_t* dst, const uint8_t* src, size_t count);

}  // namespace frame_copy_frames
