// The camera's settings: one table row per setting (made from settings_list.inc), one store per
// camera, so every getter reads back what its setter wrote.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/camera/src/camera_model.h"

namespace kssim {

enum class Setting {
#define KS_SIM_SETTING(id, ...) id,
#include "sim/camera/src/settings_list.inc"
#undef KS_SIM_SETTING
  kCount
};

inline constexpr int kMaxSettingValues = 3;

// Where a setting's value starts: a value of the camera's own, or the camera's model.
struct DefaultSource {
  double value = 0.0;
  bool from_model = false;
};

struct SettingDescriptor {
  Setting id;
  const char* setter;  // the library function that writes it
  const char* getter;  // the library function that reads it, or null
  int lines;           // independent instances (mirror directions, I/O lines)
  int values;          // values per line
  std::array<double, kMaxSettingValues> min;
  std::array<double, kMaxSettingValues> max;
  std::array<double, kMaxSettingValues> defaults;  // resolved for a camera
};

// The row of a setting, with the limits and defaults of this camera.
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
