// The frame copies written as plainly as they are described: one byte at a time.
#include "acq/frame_copy/reference.h"

#include <cstddef>

#include "acq/frame_copy/sizes.h"

namespace frame_copy_reference {
namespace {

using frame_copy_sizes::FrameCount;
using frame_copy_sizes::RowBytes;

// The signed loop makes a zero or negative count copy nothing.
void CopyBytes(uint8_t* dst, const uint8_t* src, int32_t count) {
  for (int32_t i = 0; i < count; ++i) dst[i] = src[i];
}

// One plane from byte `channel` of every pixel, source row r into plane row height − 1 − r.
void ExtractPlane(const uint8_t* bgr, int32_t width, int32_t height, int32_t channel,
                  uint8_t* plane) {
  // The source pointer runs on across rows, so the frame must be packed without padding between
  // them.
  const uint8_t* pixel = bgr;
  for (int32_t r = 0; r < height; ++r) {
    uint8_t* row = plane + static_cast<ptrdiff_t>(height - 1 - r) * width;
    for (int32_t x = 0; x < width; ++x, pixel += 3) row[x] = pixel[channel];
  }
}

}  // namespace

void CopyFrameRows(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                   int32_t bits_per_pixel, bool reverse_rows) {
  const int32_t row_bytes = RowBytes(width, bits_per_pixel);
  if (!reverse_rows) {
    CopyBytes(dst, src, FrameCount(row_bytes, height));
    return;
  }
  if (row_bytes <= 0) return;
  for (int32_t r = 0; r < height; ++r) {
    // The destination row counts down while the source advances by one row per turn, which flips
    // the picture vertically.
    CopyBytes(dst + static_cast<ptrdiff_t>(height - 1 - r) * row_bytes, src, row_bytes);
    src += row_bytes;
  }
}

// Copies first and clamps afterwards in the destination, leaving the source untouched. The copy
// length comes from the row length in bytes, the clamp length from width and height directly, so
// the two are computed separately.
void CopyGray8Frame(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  CopyFrameRows(dst, src, width, height, 8, false);
  const int32_t pixels = FrameCount(width, height);
  for (int32_t i = 0; i < pixels; ++i) {
    if (dst[i] == 255) dst[i] = 254;
  }
}

void ExtractChannelsOnePass(const uint8_t* bgr, int32_t width, int32_t height, uint8_t* plane0,
                            uint8_t* plane1, uint8_t* plane2) {
  if (FrameCount(width, height) == 0) return;
  const uint8_t* pixel = bgr;
  for (int32_t r = 0; r < height; ++r) {
    // Index of the row's first pixel in each plane. In a 2 x 2 frame, source pixel 0 goes to index
    // 2 and source pixel 3 to index 1.
    const ptrdiff_t row = static_cast<ptrdiff_t>(height - 1 - r) * width;
    for (int32_t x = 0; x < width; ++x, pixel += 3) {
      plane2[row + x] = pixel[0];
      plane1[row + x] = pixel[1];
      plane0[row + x] = pixel[2];
    }
  }
}

// Gives the same planes as the one-pass form, but reads the whole source once per plane, so the
// source must not overlap a plane written earlier.
void ExtractChannelsThreePasses(const uint8_t* bgr, int32_t width, int32_t height, uint8_t* plane0,
                                uint8_t* plane1, uint8_t* plane2) {
  if (FrameCount(width, height) == 0) return;
  // Pixels are stored blue, green, red, so byte 2 fills the red plane first.
  ExtractPlane(bgr, width, height, 2, plane0);
  ExtractPlane(bgr, width, height, 1, plane1);
  ExtractPlane(bgr, width, height, 0, plane2);
}

}  // namespace frame_copy_reference
