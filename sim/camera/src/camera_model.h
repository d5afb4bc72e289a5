// What a simulated camera is: its identity, its sensor and what it can do. One model per
// configured camera; the built-in two stand in when no configuration is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "camlib/camera_types.h"

namespace kssim {

// What the sensor looks at: the test chart, or the diagonal ramp of older set-ups.
enum class Scene { kChart, kRamp };

// Binning of a resolution preset or custom region.
enum class Binning { kNone, kSum2x2, kAverage2x2 };

struct ResolutionPreset {
  std::string description;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  int32_t fov_width = 0;
  int32_t fov_height = 0;
  Binning binning = Binning::kNone;
};

// How a camera fails the way cameras in the field do. All off by default.
struct FaultModel {
  uint32_t first_frame_number = 1;  // the number of the first frame after an open
  // Unplugged once, after this many frames handed out since an open (0: never) or this many
  // milliseconds after an open (-1: never), for unplug_for_ms (-1: until a replug).
  int32_t unplug_after_frames = 0;
  int32_t unplug_at_ms = -1;
  int32_t unplug_for_ms = -1;
  // Whether a handle opened before the unplug works again when the camera comes back; if not,
  // the camera comes back closed and must be opened anew.
  bool handle_survives = false;
  // Continuous mode: after every stall_every_frames frames no frame for stall_ms; each frame
  // late by up to jitter_ms (less than one frame period).
  int32_t stall_every_frames = 0;
  int32_t stall_ms = 0;
  int32_t jitter_ms = 0;
};

struct CameraModel {
  std::string name;    // device record: friendly name
  std::string port;    // device record: port text; an '@' marks a network camera
  std::string serial;  // device record: serial number
  std::string series;  // device record: product series
  std::string model;   // device record: product name; the camera's name when empty
  int32_t width = 0;
  int32_t height = 0;
  bool color = false;
  int32_t sensor_bits = 8;          // bits of a raw sample, 8 to 16
  std::vector<int32_t> media_bits;  // bits per pixel of each listed media type
  int32_t trigger_modes = 3;        // 0 continuous, 1 software, 2 hardware
  double frame_rate = 0.0;          // frames per second in continuous mode; 0 = on demand
  float analog_gain_step = 0.125f;  // gain factor of one analog-gain unit
  int32_t analog_gain_min = 8;
  int32_t analog_gain_max = 120;
  bool admit_second_init = false;
  Scene scene = Scene::kChart;
  double noise = 0.0;  // standard deviation of the sensor noise, in 8-bit grey levels
  std::vector<ResolutionPreset> presets;
  FaultModel faults;
};

// The two cameras that stand in when no configuration names any: a colour one on USB and a
// monochrome one on a network port.
std::vector<CameraModel> BuiltInCameras();

// Presets a camera gets when its configuration lists none: full sensor, 2x2 binning by sum and
// by average, and a centred region of half the size.
std::vector<ResolutionPreset> DefaultPresets(int32_t width, int32_t height);

// Analog-gain units that make a gain factor of 1, within the model's range.
int32_t UnityAnalogGain(const CameraModel& model);

// The 92-byte resolution record of a preset, with the index it has in the model.
CameraResolution PresetRecord(const ResolutionPreset& preset, int32_t index);

}  // namespace kssim
