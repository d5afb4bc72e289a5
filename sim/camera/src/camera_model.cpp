/*
 * Supplies the built-in cameras and the arithmetic behind resolutions and gain. BuiltInCameras
 * fills two models and takes their presets from DefaultPresets, which configured cameras also use
 * for their own sensor size. PresetRecord turns a preset into the library's record and works out
 * the output size from region and binning. Nothing is kept between calls.
 */
#include "sim/camera/src/camera_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kssim {

std::vector<ResolutionPreset> DefaultPresets(int32_t width, int32_t height) {
  const int32_t half_w = width / 2;
  const int32_t half_h = height / 2;
  // Even offsets keep a colour region on the sensor's own colour-filter phase.
  const int32_t centre_x = (width - half_w) / 2 & ~1;
  // The mask acts after the division: a height of 1086 gives (1086 - 543) / 2 = 271, which becomes
  // 270.
  const int32_t centre_y = (height - half_h) / 2 & ~1;
  auto size_text = [](int32_t w, int32_t h, const char* suffix) {
    return std::to_string(w) + "X" + std::to_string(h) + suffix;
  };
  // The binned presets read the whole sensor but are named by their output: 1280 x 1024 gives
  // "640X512 BINSUM".
  return {
      {size_text(width, height, ""), 0, 0, width, height, Binning::kNone},
      {size_text(half_w, half_h, " BINSUM"), 0, 0, width, height, Binning::kSum2x2},
      {size_text(half_w, half_h, " BINAVR"), 0, 0, width, height, Binning::kAverage2x2},
      {size_text(half_w, half_h, " ROI"), centre_x, centre_y, half_w, half_h, Binning::kNone},
  };
}

std::vector<CameraModel> BuiltInCameras() {
  CameraModel color;
  color.name = "KS-C1280";
  color.port = "USB3";
  color.serial = "KSC0001";
  color.series = "KS-C";
  color.width = 1280;
  color.height = 1024;
  color.color = true;
  color.sensor_bits = 8;
  color.media_bits = {8, 12};
  color.trigger_modes = 3;
  color.frame_rate = 0.0;
  color.analog_gain_step = 0.125f;
  color.analog_gain_min = 8;
  color.analog_gain_max = 120;
  color.admit_second_init = true;
  color.presets = DefaultPresets(color.width, color.height);

  CameraModel mono;
  mono.name = "KS-M1440";
  mono.port = "NET@lan1";
  mono.serial = "KSM0002";
  mono.series = "KS-M";
  mono.width = 1440;
  mono.height = 1080;
  mono.color = false;
  mono.sensor_bits = 12;
  mono.media_bits = {8, 10, 12};
  mono.trigger_modes = 3;
  mono.frame_rate = 30.0;
  mono.analog_gain_step = 0.0625f;
  mono.analog_gain_min = 16;
  mono.analog_gain_max = 240;
  mono.admit_second_init = false;
  mono.presets = DefaultPresets(mono.width, mono.height);
  // The order matters: ParseCamera takes the first as the colour defaults and the second as the
  // monochrome ones.
  return {color, mono};
}

// The setting at which setting times step is 1: 1 / 0.125 = 8 for the colour camera. A step of 0
// or less answers the minimum, avoiding the division. The clamp needs min not above max.
int32_t UnityAnalogGain(const CameraModel& model) {
  const auto unity = model.analog_gain_step > 0.0f
                         ? static_cast<int32_t>(std::lround(1.0 / model.analog_gain_step))
                         : model.analog_gain_min;
  return std::clamp(unity, model.analog_gain_min, model.analog_gain_max);
}

CameraResolution PresetRecord(const ResolutionPreset& preset, int32_t index) {
  // Zeroed first, so the last description byte, which the copy leaves alone, ends the text; a
  // 32-byte description loses its last byte.
  CameraResolution record{};
  record.preset_index = index;
  // Bounded copy: the description field holds 32 bytes and stays terminated.
  std::strncpy(record.description, preset.description.c_str(), sizeof(record.description) - 1);
  record.bin_sum_mode = preset.binning == Binning::kSum2x2 ? 1 : 0;
  record.bin_average_mode = preset.binning == Binning::kAverage2x2 ? 1 : 0;
  record.offset_x = preset.offset_x;
  record.offset_y = preset.offset_y;
  record.fov_width = preset.fov_width;
  record.fov_height = preset.fov_height;
  // Binning halves each side and drops an odd remainder: 1285 becomes 642.
  const int32_t factor = preset.binning == Binning::kNone ? 1 : 2;
  record.output_width = preset.fov_width / factor;
  record.output_height = preset.fov_height / factor;
  return record;
}

}  // namespace kssim
