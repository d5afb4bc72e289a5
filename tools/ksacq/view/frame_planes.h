// A frame as the view handles it: one gray plane or three colour planes (red, green, blue) of
// 8- or 16-bit pixels, row after row without padding. Views only: the pixels belong to the grab.
#pragma once

#include <cstdint>
#include <vector>

namespace ksacq {

struct PlaneView {
  const void* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytes_per_pixel = 1;  // 1 or 2
  int32_t bits = 8;             // significant bits, 1 to 16

  uint32_t At(int64_t x, int64_t y) const {
    const int64_t index = y * width + x;
    return bytes_per_pixel == 2 ? static_cast<const uint16_t*>(pixels)[index]
                                : static_cast<const uint8_t*>(pixels)[index];
  }
  uint32_t MaxValue() const { return (uint32_t{1} << bits) - 1; }
};

using FramePlanes = std::vector<PlaneView>;

// A rectangle in the frame's pixels.
struct Region {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

}  // namespace ksacq
