// Frame sizes as the frame copies form them: in 32-bit integers, never more.
#pragma once

#include <cstdint>

namespace frame_copy_sizes {

// a × b in 32 bits, wrapping as the machine's 32-bit multiply does (no undefined overflow).
inline int32_t Multiply32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Bytes of one gray row: width × bits / 8, the division rounding toward zero.
inline int32_t RowBytes(int32_t width, int32_t bits_per_pixel) {
  return Multiply32(width, bits_per_pixel) / 8;
}

// The bytes (or pixels) of height rows of row_length each; 0 when either is not positive, or
// when the count does not fit in 32 bits.
inline int32_t FrameCount(int32_t row_length, int32_t height) {
  if (row_length <= 0 || height <= 0) return 0;
  const int32_t count = Multiply32(row_length, height);
  return count > 0 && count / height == row_length ? count : 0;
}

}  // namespace frame_copy_sizes
