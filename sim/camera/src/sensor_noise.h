// Sensor noise: every raw sample of a frame offset by a number drawn from a normal distribution
// of the camera's standard deviation, rounded to a whole level and saturating at 0 and the
// b-bit maximum. The deviation is given in 8-bit grey levels and scales by 2^(b - 8) for deeper
// samples, so that it looks alike in every output format. Deterministic: the offsets depend
// only on the deviation, the bit depth and the frame number, the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kssim {

class SensorNoise {
 public:
  // No noise when the deviation is 0 (Apply then leaves every frame as it is).
  SensorNoise(double deviation_grey_levels, int32_t bits);

  bool enabled() const { return !offsets_.empty(); }

  // Offsets the samples of frame `number`: width × height samples of the bits given at
  // construction, one byte each up to 8 bits, two (little-endian) above.
  void Apply(uint32_t number, int32_t width, int32_t height, uint8_t* samples) const;

 private:
  // Where row `y` of frame `number` starts in the table.
  size_t RowStart(uint64_t frame_seed, int32_t y) const;

  int32_t bits_ = 8;
  // kTableSize offsets, then the first kLongestRow again, so that a row never wraps.
  std::vector<int32_t> offsets_;
};

}  // namespace kssim
