// What the x86-64 row kernels share: the byte shuffles that deinterleave pixels, the walk over a
// row in vector blocks, and the choice of streaming stores. Every function here is inline so
// that each kernel file compiles it for its own instruction set.
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "acq/frame_copy/kernels.h"

#define KS_SSSE3 __attribute__((target("ssse3")))
#define KS_AVX2 __attribute__((target("avx2")))
// A row function takes its walk and block code inline, compiled for the row function's target.
#define KS_FLAT __attribute__((flatten))

namespace frame_copy_x86 {

using frame_copy_kernels::KernelSet;
using frame_copy_kernels::Store;

inline constexpr int32_t kBlueByte = 0;
inline constexpr int32_t kGreenByte = 1;
inline constexpr int32_t kRedByte = 2;

// Deinterleaving 16 pixels: their 48 bytes are three 16-byte chunks, and the byte `channel` of
// pixel j sits at offset 3j + channel. One shuffle per chunk gathers the bytes that chunk holds
// (the rest come out zero), and OR-ing the three shuffles gives the 16 bytes of one plane.
struct ChunkShuffles {
  alignas(16) uint8_t chunk[3][16];
};

constexpr ChunkShuffles ShufflesFor(int32_t channel) {
  ChunkShuffles shuffles{};
  for (int32_t chunk = 0; chunk < 3; ++chunk) {
    for (int32_t j = 0; j < 16; ++j) {
      const int32_t offset = 3 * j + channel - 16 * chunk;
      shuffles.chunk[chunk][j] = offset >= 0 && offset < 16 ? static_cast<uint8_t>(offset) : 0x80;
    }
  }
  return shuffles;
}

// Indexed by channel: blue, green, red.
inline constexpr ChunkShuffles kShuffles[3] = {ShufflesFor(0), ShufflesFor(1), ShufflesFor(2)};

inline const uint8_t* PixelAt(const uint8_t* bgr, int32_t x) {
  return bgr + 3 * static_cast<ptrdiff_t>(x);
}

// Whether b reaches an aligned address at the same pixel as a.
inline bool AlignedAlike(const uint8_t* a, const uint8_t* b, uintptr_t alignment) {
  return ((reinterpret_cast<uintptr_t>(b) - reinterpret_cast<uintptr_t>(a)) & (alignment - 1)) == 0;
}

// Pixels to skip until `plane` reaches the next multiple of `alignment`.
inline int32_t PixelsToAlignment(const uint8_t* plane, uintptr_t alignment) {
  const uintptr_t misalignment = reinterpret_cast<uintptr_t>(plane) & (alignment - 1);
  return static_cast<int32_t>((alignment - misalignment) & (alignment - 1));
}

// Rows too narrow for one vector block.
inline void SplitRowScalar(const uint8_t* bgr, int32_t width, uint8_t* red, uint8_t* green,
                           uint8_t* blue) {
  for (int32_t x = 0; x < width; ++x, bgr += 3) {
    blue[x] = bgr[kBlueByte];
    green[x] = bgr[kGreenByte];
    red[x] = bgr[kRedByte];
  }
}

inline void PickRowScalar(const uint8_t* bgr, int32_t width, int32_t channel, uint8_t* plane) {
  for (int32_t x = 0; x < width; ++x, bgr += 3) plane[x] = bgr[channel];
}

inline void ClampCopyScalar(uint8_t* dst, const uint8_t* src, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = src[i] == 255 ? 254 : src[i];
}

// Streaming stores pay only for whole cache lines: a line that cached stores also write is read
// in all the same.
inline constexpr int32_t kLineBytes = 64;

// Pixels begin .. end − 1 in blocks of kBlock with cached stores; the last block is moved back to
// end at `end` and overlaps its neighbour, which only writes the same bytes twice. Needs
// end − begin >= kBlock unless the range is empty.
template <int32_t kBlock, class Block>
inline void WalkCached(int32_t begin, int32_t end, const Block& block) {
  for (int32_t x = begin; x < end; x += kBlock) block(x < end - kBlock ? x : end - kBlock, false);
}

// A row of width >= kBlock pixels. Streaming covers the whole lines of the anchor plane between a
// cached head and a cached tail; each of these is empty or at least one block long, so no cached
// store touches a streamed line. The block's Stream(first, last) writes the streamed pixels; a
// plane that is not aligned like the anchor stays cached there.
template <int32_t kBlock, class Block>
inline void WalkRow(int32_t width, const uint8_t* anchor, Store store, const Block& block) {
  if (store == Store::kStreaming) {
    int32_t first = PixelsToAlignment(anchor, kLineBytes);
    if (first != 0 && first < kBlock) first += kLineBytes;
    int32_t last = width >= first ? first + (width - first) / kLineBytes * kLineBytes : first;
    if (last != width && width - last < kBlock) last -= kLineBytes;
    if (last > first) {
      WalkCached<kBlock>(0, first, block);
      block.Stream(first, last);
      WalkCached<kBlock>(last, width, block);
      return;
    }
  }
  WalkCached<kBlock>(0, width, block);
}

// Planes allocated one by one mostly start at the same place within a page, and streaming the
// same place of several pages at one time collides in memory (a third slower, measured). So while
// streaming, green trails red by a few lines and blue trails green by as many: far enough that no
// two planes are written at nearby places of a page, near enough that the trailing planes still
// find their source pixels in the first-level cache.
inline constexpr uintptr_t kPageBytes = 4096;
inline constexpr int32_t kLeastPageDistance = 256;
inline constexpr int32_t kFewestLagLines = 4;
inline constexpr int32_t kMostLagLines = 16;

// How far apart two addresses are within a page, either way round.
inline int32_t PageDistance(uintptr_t a, uintptr_t b) {
  const auto d = static_cast<int32_t>((a - b) & (kPageBytes - 1));
  const int32_t page = static_cast<int32_t>(kPageBytes);
  return d < page - d ? d : page - d;
}

// The lag in pixels: the first that keeps every pair of planes kLeastPageDistance apart, or the
// one that keeps them farthest apart.
inline int32_t StreamLag(const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
  const auto red_at = reinterpret_cast<uintptr_t>(red);
  int32_t best_lag = kFewestLagLines * kLineBytes;
  int32_t best_distance = -1;
  for (int32_t lines = kFewestLagLines; lines <= kMostLagLines; ++lines) {
    const int32_t lag = lines * kLineBytes;
    // At one time red is written at x, green at x − lag and blue at x − 2 lag.
    const uintptr_t green_at = reinterpret_cast<uintptr_t>(green) - lag;
    const uintptr_t blue_at = reinterpret_cast<uintptr_t>(blue) - 2 * lag;
    int32_t distance = PageDistance(red_at, green_at);
    if (const int32_t d = PageDistance(red_at, blue_at); d < distance) distance = d;
    if (const int32_t d = PageDistance(green_at, blue_at); d < distance) distance = d;
    if (distance >= kLeastPageDistance) return lag;
    if (distance > best_distance) {
      best_distance = distance;
      best_lag = lag;
    }
  }
  return best_lag;
}

// Streams pixels first .. last − 1 (whole lines) of the three planes, green and blue trailing
// red by `lag` pixels each; the block's StreamPlaneLine(channel, x) writes one line of one plane.
template <class Block>
inline void StreamPlanesTrailing(int32_t first, int32_t last, int32_t lag, const Block& block) {
  const int32_t lines = (last - first) / kLineBytes;
  const int32_t lag_lines = lag / kLineBytes;
  for (int32_t line = 0; line < lines + 2 * lag_lines; ++line) {
    if (line < lines) block.StreamPlaneLine(kRedByte, first + line * kLineBytes);
    if (const int32_t g = line - lag_lines; g >= 0 && g < lines) {
      block.StreamPlaneLine(kGreenByte, first + g * kLineBytes);
    }
    if (const int32_t b = line - 2 * lag_lines; b >= 0 && b < lines) {
      block.StreamPlaneLine(kBlueByte, first + b * kLineBytes);
    }
  }
}

// The deinterleaving work keeps the processor from asking for the source early enough on its
// own, so the extraction fetches its source this far ahead (on a frame far larger than the
// cache about 15 % faster in one pass, 6 % in three, measured). Memory that serves some 25 GB/s
// of source at a few hundred nanoseconds needs kilobytes in flight: 12 KiB ahead was 5-9 %
// faster at 5 and 20 MP than 3 KiB, and 24 KiB no faster (measured side by side).
inline constexpr ptrdiff_t kPrefetchAheadBytes = 12288;
// The red pass of the three-pass extraction reads bands of a few kilobytes, whose green and blue
// passes fetch the next band themselves: it keeps the nearer distance, which measured faster.
inline constexpr ptrdiff_t kPickPrefetchAheadBytes = 3072;

// An address `bytes` past `at` for a prefetch, which may lie past the frame's end: formed as a
// number, since a pointer may not point there.
inline const char* PrefetchAddress(const uint8_t* at, ptrdiff_t bytes) {
  return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(at) + bytes);
}

// The three source lines of 64 pixels.
inline void PrefetchAhead(const uint8_t* source_line) {
  _mm_prefetch(PrefetchAddress(source_line, kPrefetchAheadBytes), _MM_HINT_T0);
  _mm_prefetch(PrefetchAddress(source_line, kPrefetchAheadBytes + kLineBytes), _MM_HINT_T0);
  _mm_prefetch(PrefetchAddress(source_line, kPrefetchAheadBytes + 2 * kLineBytes), _MM_HINT_T0);
}

// The kernel sets, one per file.
extern const KernelSet kSsse3Kernels;
extern const KernelSet kAvx2Kernels;

}  // namespace frame_copy_x86

#endif
