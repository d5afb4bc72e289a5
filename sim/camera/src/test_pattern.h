// The raw frames a simulated sensor delivers: a deterministic test pattern that carries the
// frame number, read out through the camera's region and binning.
//
// The scene is a diagonal ramp of 2 x 2 pixel cells shifted by the frame number:
//   level(x, y, n) = (x / 2 + y / 2 + n) mod 256        x, y: sensor pixel, n: frame number
// A sample at b bits replicates the 8-bit level into b bits, (level << (b - 8)) | (level >> (16 -
// b)), so 255 becomes the full b-bit value; exposure and gain then scale it by brightness =
// exposure_us / 10000 x analog_gain_units x analog_gain_step, rounded down, saturating at the
// b-bit maximum. The scene is neutral gray: a colour sensor's Bayer sites all see the same level.
#pragma once

#include <cstdint>
#include <vector>

#include "camlib/camera_types.h"
#include "sim/camera/src/camera_model.h"

namespace kssim {

inline constexpr double kReferenceExposureUs = 10000.0;

// What the sensor is set to when a frame is captured.
struct CaptureSettings {
  CameraResolution resolution{};
  double brightness = 1.0;
};

struct RawFrame {
  uint32_t number = 0;
  uint32_t media_type = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 8;
  bool bayer = false;
  std::vector<uint8_t> bytes;  // row after row; 2 bytes per sample (little-endian) above 8 bits
};

uint8_t PatternLevel(int32_t sensor_x, int32_t sensor_y, uint32_t frame_number);
// One sample at the sensor's bit depth, brightened and saturated.
uint32_t SensorSample(uint8_t level, int32_t bits, double brightness);
double Brightness(double exposure_us, int32_t analog_gain_units, float analog_gain_step);

int BytesPerSample(int32_t bits);
// Reads sample (x, y) of a raw buffer of the given layout.
uint32_t RawSample(const uint8_t* raw, int32_t width, int32_t bits, int32_t x, int32_t y);

RawFrame RenderRawFrame(const CameraModel& model, const CaptureSettings& capture,
                        uint32_t frame_number);

}  // namespace kssim
