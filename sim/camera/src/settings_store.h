// The camera's settings: one table row per setter/getter pair, one store per camera, so every
// getter reads back what its setter wrote.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/camera/src/camera_model.h"

namespace kssim {

enum class Setting {
  kExposureTime,
  kAnalogGain,
  kSharpness,
  kGamma,
  kSaturation,
  kContrast,
  kFrameSpeed,
  kAntiFlick,
  kLightFrequency,
  kPresetClrTemp,
  kClrTempMode,
  kAeState,
  kAeTarget,
  kNoiseFilter,
  kRotate,
  kMonochrome,
  kInverse,
  kTriggerMode,
  kExtTrigJitterTime,
  kTriggerDelayTime,
  kExtTrigShutterType,
  kExtTrigSignalType,
  kStrobeMode,
  kStrobePolarity,
  kStrobeDelayTime,
  kStrobePulseWidth,
  kMirror,        // lines: 0 horizontal, 1 vertical
  kGain,          // values: red, green, blue in hundredths
  kDenoise3D,     // values: on, frame count, custom weights given
  kOutputState,   // lines: outputs 0 to 3
  kInputState,    // lines: inputs 0 and 1 (set through the control API)
  kInputMode,     // lines: inputs 0 and 1
  kOutputMode,    // lines: outputs 0 to 3
  kOutputPwm,     // lines: outputs 0 and 1; values: period, duty
  kIspOutFormat,  // the output format of image processing
  kCount
};

inline constexpr int kMaxSettingValues = 3;

struct SettingDescriptor {
  Setting id;
  const char* setter;  // the library function that writes it
  const char* getter;  // the library function that reads it, or null
  int lines;           // independent instances (mirror directions, I/O lines)
  int values;          // values per line
  std::array<double, kMaxSettingValues> min;
  std::array<double, kMaxSettingValues> max;
  std::array<double, kMaxSettingValues> defaults;
};

// The row of a setting, with the limits of this camera (gain range, trigger modes).
SettingDescriptor DescribeSetting(Setting id, const CameraModel& model);
// The setting that a library setter writes; false when the name is none of them.
bool FindSettingBySetter(const char* setter, Setting& id);

// Answers of a store operation.
enum class StoreResult { kOk, kBadLine, kOutOfRange };

class SettingsStore {
 public:
  explicit SettingsStore(const CameraModel& model);

  // Writes every value of one line; nothing is written when any value is refused.
  StoreResult Set(Setting id, int line, const std::array<double, kMaxSettingValues>& values);
  StoreResult Set(Setting id, int line, double value) { return Set(id, line, {value, 0.0, 0.0}); }
  StoreResult Get(Setting id, int line, std::array<double, kMaxSettingValues>& values) const;
  // One value of line 0, for settings the library itself consults.
  double Value(Setting id, int value_index = 0) const;
  double Value(Setting id, int line, int value_index) const;

 private:
  const CameraModel* model_;
  std::array<std::vector<double>, static_cast<size_t>(Setting::kCount)> values_;
};

}  // namespace kssim
