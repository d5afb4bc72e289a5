// The raw frames a simulated sensor delivers: the camera's scene (the test chart, or the
// diagonal ramp of older set-ups) read out through the region, the binning and the brightness
// of exposure and gain. Deterministic: a frame depends only on the camera, the settings it was
// captured with and its number.
//
// The ramp scene: RampLevel (ramp_scene.h) at every sensor pixel, replicated into b bits as
// (level << (b - 8)) | (level >> (16 - b)). The chart: see chart.h.
//
// Read-out: pixel (x, y) of a frame is sensor pixel (offset_x + x, offset_y + y). 2 x 2 binning
// joins 2 x 2 samples (of the same colour, two sites apart, on a Bayer sensor): their sum,
// saturating, or their mean, rounded down. Each sample is first scaled by brightness =
// exposure_us / 100000 x analog_gain_units x analog_gain_step, rounded down, saturating at the
// b-bit maximum; at the defaults the brightness is 1.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "camlib/camera_types.h"
#include "sim/camera/ramp_scene.h"
#include "sim/camera/src/camera_model.h"
#include "sim/camera/src/chart.h"
#include "sim/camera/src/sensor_noise.h"

namespace kssim {

// The exposure time at which an analog gain of 1x gives brightness 1: the camera's default.
inline constexpr double kReferenceExposureUs = 100000.0;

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

// One ramp sample at the sensor's bit depth, brightened and saturated.
uint32_t SensorSample(uint8_t level, int32_t bits, double brightness);
double Brightness(double exposure_us, int32_t analog_gain_units, float analog_gain_step);

int BytesPerSample(int32_t bits);
// Reads sample (x, y) of a raw buffer of the given layout.
uint32_t RawSample(const uint8_t* raw, int32_t width, int32_t bits, int32_t x, int32_t y);

// Renders a camera's frames. The chart is drawn once per camera at brightness 1, and read out
// once per region and brightness; a frame then costs one copy plus the frame-number box.
// Safe to call from several threads.
class SceneRenderer {
 public:
  explicit SceneRenderer(const CameraModel& model);

  // Draws the chart, when it is not drawn yet, and maps the storage of one whole-sensor frame,
  // when none is kept: called when the camera is opened, so that the first frame after the open
  // costs what any frame costs. In the caller's thread: a library may be unloaded, or its process
  // end, right after a close, and waiting then for a thread of its own hung that on Windows.
  void Prepare();

  // Renders frame `number` into frame, reusing its storage, with the camera's sensor noise.
  void Render(const CaptureSettings& capture, uint32_t number, RawFrame& frame);

  const ChartLayout& layout() const { return layout_; }

 private:
  struct Readout;
  // The scene alone, without noise.
  void RenderScene(const CaptureSettings& capture, uint32_t number, RawFrame& frame);
  std::shared_ptr<const Readout> StaticReadout(const CaptureSettings& capture);
  // The chart, drawn when it is not yet; under mutex_.
  const std::shared_ptr<const std::vector<uint8_t>>& Chart();

  const CameraModel* model_;
  ChartLayout layout_;
  SensorNoise noise_;
  std::mutex mutex_;                                   // guards everything below
  std::shared_ptr<const std::vector<uint8_t>> chart_;  // the whole sensor at brightness 1
  std::shared_ptr<const Readout> readout_;             // the last region and brightness read out
  std::vector<uint8_t> frame_bytes_;                   // storage for the next new frame, mapped
};

}  // namespace kssim
