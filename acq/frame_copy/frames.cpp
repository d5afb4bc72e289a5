// The frame walks over a kernel set: which rows go where, in which order, with which stores.
#include "acq/frame_copy/frames.h"

#include <algorithm>

namespace frame_copy_frames {
namespace {

// Past this many written bytes a frame no longer stays in a typical cache, and reading each
// destination line in before overwriting it (what a cached store does) only costs bandwidth.
constexpr size_t kStreamingThresholdBytes = size_t{4} << 20;

// The largest first-level cache, in KiB, for which the extraction goes one plane per pass.
constexpr int32_t kThreePassCacheKib = 8;

// Source bytes per band of the three-pass extraction (at least one row): what the largest
// first-level cache of that branch holds, so the second and third pass find the band there.
constexpr int64_t kBandSourceBytes = int64_t{kThreePassCacheKib} << 10;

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

Passes PassesFor(int64_t first_level_cache_kib) {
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
  // Band after band, red goes over the newest band, green over the one before and blue over the
  // one before that: the plane rows written close together in time then mostly lie at different
  // places of their pages, which memory serves faster than the same place of three pages (see
  // StreamLag of the row kernels; about 10 % here, measured). The red pass reads its band from
  // memory, fetching ahead as it goes; the green and blue passes find theirs in the cache and
  // fetch the next red band meanwhile, so that memory is kept busy.
  const int32_t bands = static_cast<int32_t>((int64_t{height} + band_rows - 1) / band_rows);
  for (int32_t step = 0; step < bands + 2; ++step) {
    for (int32_t p = 0; p < 3; ++p) {
      const int32_t band = step - p;
      if (band < 0 || band >= bands) continue;
      const int32_t first = band * band_rows;
      const int32_t end = first + std::min(band_rows, height - first);
      for (int32_t r = first; r < end; ++r) {
        const int64_t next_red_row = int64_t{r} + int64_t{p + 1} * band_rows;
        const bool fetch = p > 0 && next_red_row < height;
        kernels.pick_row(
            SourceRow(bgr, width, r), width, passes[p].channel,
            PlaneRow(passes[p].plane, width, height - 1 - r),
            fetch ? SourceRow(bgr, width, static_cast<int32_t>(next_red_row)) : nullptr, store);
      }
    }
  }
  if (store == Store::kStreaming) kernels.drain();
}

void ClampCopy(const KernelSet& kernels, Store store, uint8_t* dst, const uint8_t* src,
               int32_t count) {
  if (count <= 0) return;
  kernels.clamp_copy(dst, src, static_cast<size_t>(count), store);
  if (store == Store::kStreaming) kernels.drain();
}

void Copy(const KernelSet& kernels, Store store, uint8_t* dst, const uint8_t* src, size_t count) {
  if (count == 0) return;
  kernels.copy(dst, src, count, store);
  if (store == Store::kStreaming) kernels.drain();
}

}  // namespace frame_copy_frames
