#include "acq/frame_copy_frames.h"

#include <algorithm>

namespace frame_copy_frames {
namespace {

// Past this many written bytes a frame no longer stays in a typical cache, and reading each
// destination line in before overwriting it (what a cached store does) only costs bandwidth.
constexpr size_t kStreamingThresholdBytes = size_t{4} << 20;

// Source bytes per band of the three-pass extraction: comfortably inside a second-level cache,
// so the second and third pass read the band from there.
constexpr int32_t kBandSourceBytes = 8 << 10;

// The largest first-level cache, in KiB, for which the extraction goes one plane per pass.
constexpr int32_t kThreePassCacheKib = 8;

constexpr int32_t kRedByte = 2;
constexpr int32_t kGreenByte = 1;
constexpr int32_t kBlueByte = 0;

uint8_t* PlaneRow(uint8_t* plane, int32_t width, int32_t row) {
  return plane + static_cast<ptrdiff_t>(row) * width;
}

const uint8_t* SourceRow(const uint8_t* bgr, int32_t width, int32_t row) {
  return bgr + static_cast<ptrdiff_t>(row) * width * 3;
}

}  // namespace

Passes PassesFor(int32_t first_level_cache_kib) {
  return first_level_cache_kib > kThreePassCacheKib ? Passes::kOne : Passes::kThree;
}

Store StoreFor(size_t bytes_written) {
  return bytes_written > kStreamingThresholdBytes ? Store::kStreaming : Store::kCached;
}

void ExtractOnePass(const KernelSet& kernels, Store store, const uint8_t* bgr, int32_t width,
                    int32_t height, uint8_t* plane0, uint8_t* plane1, uint8_t* plane2) {
  if (width <= 0 || height <= 0) return;
  for (int32_t r = 0; r < height; ++r) {
    const int32_t d = height - 1 - r;
    kernels.split_row(SourceRow(bgr, width, r), width, PlaneRow(plane0, width, d),
                      PlaneRow(plane1, width, d), PlaneRow(plane2, width, d), store);
  }
  if (store == Store::kStreaming) kernels.drain();
}

void ExtractThreePasses(const KernelSet& kernels, Store store, const uint8_t* bgr, int32_t width,
                        int32_t height, uint8_t* plane0, uint8_t* plane1, uint8_t* plane2) {
  if (width <= 0 || height <= 0) return;
  const int64_t row_bytes = int64_t{width} * 3;
  const int32_t band_rows =
      static_cast<int32_t>(std::max<int64_t>(1, kBandSourceBytes / row_bytes));
  const struct {
    uint8_t* plane;
    int32_t channel;
  } passes[3] = {{plane0, kRedByte}, {plane1, kGreenByte}, {plane2, kBlueByte}};
  int32_t first = 0;
  while (first < height) {
    const int32_t end = first + std::min(band_rows, height - first);
    // While a band is being worked through, the next one is fetched: each pass brings in every
    // third of its rows, so memory keeps streaming while the band is read from the cache.
    for (int32_t p = 0; p < 3; ++p) {
      for (int32_t r = first; r < end; ++r) {
        const int32_t upcoming = r + band_rows;
        const bool fetch = true && upcoming < height;
        kernels.pick_row(SourceRow(bgr, width, r), width, passes[p].channel,
                         PlaneRow(passes[p].plane, width, height - 1 - r),
                         fetch ? SourceRow(bgr, width, upcoming) : nullptr, store);
      }
    }
    first = end;
  }
  if (store == Store::kStreaming) kernels.drain();
}

void ClampCopy(const KernelSet& kernels, Store store, uint8_t* dst, const uint8_t* src,
               int32_t count) {
  if (count <= 0) return;
  kernels.clamp_copy(dst, src, static_cast<size_t>(count), store);
  if (store == Store::kStreaming) kernels.drain();
}

}  // namespace frame_copy_frames
