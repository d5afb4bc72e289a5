/*
 * Computes raw frames sample by sample from sensor coordinates and the frame number, with no
 * stored state, so equal inputs give equal bytes. RenderRawFrame maps each output position to one
 * sensor pixel, or to four when binning, and runs each through PatternLevel and SensorSample
 * before joining them. StoreSample packs the result into the frame, and RawSample reads that same
 * layout back.
 */
#include "sim/camera/src/test_pattern.h"

#include <algorithm>
#include <cmath>

namespace kssim {

// Pixel (100, 7) of frame 210 gives 50 + 3 + 210 = 263, which wraps to 7. The sum is unsigned, so
// a large frame number wraps without disturbing the low 8 bits.
uint8_t PatternLevel(int32_t sensor_x, int32_t sensor_y, uint32_t frame_number) {
  return static_cast<uint8_t>(
      (static_cast<uint32_t>(sensor_x / 2) + static_cast<uint32_t>(sensor_y / 2) + frame_number) &
      0xFF);
}

// Needs bits from 8 to 16, or a shift count turns negative. At 12 bits, level 255 becomes 4080 |
// 15 = 4095, the full value; at 8 bits the level is unchanged.
uint32_t SensorSample(uint8_t level, int32_t bits, double brightness) {
  const uint32_t full = (1u << bits) - 1u;
  const uint32_t scaled = (static_cast<uint32_t>(level) << (bits - 8)) | (level >> (16 - bits));
  if (brightness == 1.0) return scaled;
  const double bright = std::floor(static_cast<double>(scaled) * brightness);
  // The limit is tested while the value is still a double, because converting one too large for
  // uint32_t is undefined.
  return bright >= full ? full : static_cast<uint32_t>(std::max(0.0, bright));
}

// 20000 us with 8 units of step 0.125 gives 2 x 1 = 2.
double Brightness(double exposure_us, int32_t analog_gain_units, float analog_gain_step) {
  return exposure_us / kReferenceExposureUs *
         (static_cast<double>(analog_gain_units) * static_cast<double>(analog_gain_step));
}

int BytesPerSample(int32_t bits) {
  return bits > 8 ? 2 : 1;
}

// Rows follow each other without padding, and width counts samples, not bytes: at 12 bits and
// width 640, sample (3, 2) has index 1283 and occupies bytes 2566 and 2567.
uint32_t RawSample(const uint8_t* raw, int32_t width, int32_t bits, int32_t x, int32_t y) {
  const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  if (bits <= 8) return raw[index];
  return static_cast<uint32_t>(raw[2 * index]) | static_cast<uint32_t>(raw[2 * index + 1]) << 8;
}

namespace {

void StoreSample(std::vector<uint8_t>& bytes, size_t index, int32_t bits, uint32_t value) {
  if (bits <= 8) {
    bytes[index] = static_cast<uint8_t>(value);
  } else {
    bytes[2 * index] = static_cast<uint8_t>(value & 0xFF);
    bytes[2 * index + 1] = static_cast<uint8_t>(value >> 8);
  }
}

}  // namespace

RawFrame RenderRawFrame(const CameraModel& model, const CaptureSettings& capture,
                        uint32_t frame_number) {
  const CameraResolution& region = capture.resolution;
  RawFrame frame;
  frame.number = frame_number;
  frame.bits = model.sensor_bits;
  frame.bayer = model.color;
  frame.media_type = MediaTypeCode(model.color, model.sensor_bits);
  frame.width = region.output_width;
  frame.height = region.output_height;
  const size_t pixels = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  frame.bytes.assign(pixels * BytesPerSample(frame.bits), 0);

  const bool binned = region.bin_sum_mode != 0 || region.bin_average_mode != 0;
  const uint32_t full = (1u << frame.bits) - 1u;
  const int32_t last_x = model.width - 1;
  const int32_t last_y = model.height - 1;
  auto sample_at = [&](int32_t sx, int32_t sy) {
    // A region reaching past the right or bottom edge repeats the last column or row. Only the
    // upper end is limited, so offsets must not be negative.
    sx = std::min(sx, last_x);
    sy = std::min(sy, last_y);
    return SensorSample(PatternLevel(sx, sy, frame_number), frame.bits, capture.brightness);
  };
  // Where the samples of output position p come from along one axis. Binning joins 2 x 2
  // samples; on a Bayer sensor it joins samples of the same colour, two sites apart.
  auto source = [&](int32_t p, int32_t offset, int32_t k) {
    if (!binned) return offset + p;
    if (!model.color) return offset + 2 * p + k;
    // Output 5 with offset 0 has site 1 and reads pixels 9 and 11, both odd and so of one colour;
    // a mono sensor would read 10 and 11.
    const int32_t site = p & 1;
    return offset + 4 * (p >> 1) + 2 * k + site;
  };

  for (int32_t y = 0; y < frame.height; ++y) {
    for (int32_t x = 0; x < frame.width; ++x) {
      uint32_t value;
      if (!binned) {
        value = sample_at(source(x, region.offset_x, 0), source(y, region.offset_y, 0));
      } else {
        uint32_t sum = 0;
        for (int32_t j = 0; j < 2; ++j) {
          for (int32_t i = 0; i < 2; ++i) {
            sum += sample_at(source(x, region.offset_x, i), source(y, region.offset_y, j));
          }
        }
        // Sum mode wins if both modes are set. Four 12-bit samples of 2000 give 4095 as a sum,
        // limited from 8000, and 2000 as a mean.
        value = region.bin_sum_mode != 0 ? std::min(sum, full) : sum / 4;
      }
      StoreSample(frame.bytes, static_cast<size_t>(y) * frame.width + x, frame.bits, value);
    }
  }
  return frame;
}

}  // namespace kssim
