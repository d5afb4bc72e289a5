// The ramp scene ("scene": "ramp" in the camera file): a diagonal ramp of 2 x 2 pixel cells
// shifted by the frame number, the same at every colour-filter site. The simulated sensor draws
// it from here, and the tests that know every pixel of a ramp frame read their levels here.
#pragma once

#include <cstdint>

namespace kssim {

// The level at sensor pixel (x, y) of frame n: (x / 2 + y / 2 + n) mod 256.
constexpr uint8_t RampLevel(int32_t sensor_x, int32_t sensor_y, uint32_t frame_number) {
  return static_cast<uint8_t>(
      (static_cast<uint32_t>(sensor_x / 2) + static_cast<uint32_t>(sensor_y / 2) + frame_number) &
      0xFF);
}

}  // namespace kssim
