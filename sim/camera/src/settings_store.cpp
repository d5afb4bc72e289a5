#include "sim/camera/src/settings_store.h"

#include <cstring>

#include "camlib/camera_types.h"

namespace kssim {
namespace {

constexpr double kMaxTimeUs = 10000000.0;

// clang-format off
const SettingDescriptor kSettings[] = {
  {Setting::kExposureTime, "CameraSetExposureTime", "CameraGetExposureTime", 1, 1, {1}, {5000000}, {10000}},
  {Setting::kAnalogGain, "CameraSetAnalogGain", "CameraGetAnalogGain", 1, 1, {0}, {0}, {0}},  // from the model
  {Setting::kSharpness, "CameraSetSharpness", "CameraGetSharpness", 1, 1, {0}, {100}, {0}},
  {Setting::kGamma, "CameraSetGamma", "CameraGetGamma", 1, 1, {1}, {1000}, {100}},
  {Setting::kSaturation, "CameraSetSaturation", "CameraGetSaturation", 1, 1, {0}, {200}, {100}},
  {Setting::kContrast, "CameraSetContrast", "CameraGetContrast", 1, 1, {1}, {200}, {100}},
  {Setting::kFrameSpeed, "CameraSetFrameSpeed", "CameraGetFrameSpeed", 1, 1, {0}, {2}, {0}},
  {Setting::kAntiFlick, "CameraSetAntiFlick", "CameraGetAntiFlick", 1, 1, {0}, {1}, {0}},
  {Setting::kLightFrequency, "CameraSetLightFrequency", "CameraGetLightFrequency", 1, 1, {0}, {1}, {0}},
  {Setting::kPresetClrTemp, "CameraSetPresetClrTemp", "CameraGetPresetClrTemp", 1, 1, {0}, {3}, {0}},
  {Setting::kClrTempMode, "CameraSetClrTempMode", nullptr, 1, 1, {0}, {2}, {0}},
  {Setting::kAeState, "CameraSetAeState", "CameraGetAeState", 1, 1, {0}, {1}, {0}},
  {Setting::kAeTarget, "CameraSetAeTarget", "CameraGetAeTarget", 1, 1, {0}, {255}, {120}},
  {Setting::kNoiseFilter, "CameraSetNoiseFilter", "CameraGetNoiseFilterState", 1, 1, {0}, {1}, {0}},
  {Setting::kRotate, "CameraSetRotate", "CameraGetRotate", 1, 1, {0}, {3}, {0}},
  {Setting::kMonochrome, "CameraSetMonochrome", "CameraGetMonochrome", 1, 1, {0}, {1}, {0}},
  {Setting::kInverse, "CameraSetInverse", "CameraGetInverse", 1, 1, {0}, {1}, {0}},
  {Setting::kTriggerMode, "CameraSetTriggerMode", "CameraGetTriggerMode", 1, 1, {0}, {0}, {0}},  // from the model
  {Setting::kExtTrigJitterTime, "CameraSetExtTrigJitterTime", "CameraGetExtTrigJitterTime", 1, 1, {0}, {kMaxTimeUs}, {0}},
  {Setting::kTriggerDelayTime, "CameraSetTriggerDelayTime", "CameraGetTriggerDelayTime", 1, 1, {0}, {kMaxTimeUs}, {0}},
  {Setting::kExtTrigShutterType, "CameraSetExtTrigShutterType", "CameraGetExtTrigShutterType", 1, 1, {0}, {1}, {0}},
  {Setting::kExtTrigSignalType, "CameraSetExtTrigSignalType", "CameraGetExtTrigSignalType", 1, 1, {0}, {4}, {0}},
  {Setting::kStrobeMode, "CameraSetStrobeMode", "CameraGetStrobeMode", 1, 1, {0}, {1}, {0}},
  {Setting::kStrobePolarity, "CameraSetStrobePolarity", "CameraGetStrobePolarity", 1, 1, {0}, {1}, {0}},
  {Setting::kStrobeDelayTime, "CameraSetStrobeDelayTime", "CameraGetStrobeDelayTime", 1, 1, {0}, {kMaxTimeUs}, {0}},
  {Setting::kStrobePulseWidth, "CameraSetStrobePulseWidth", "CameraGetStrobePulseWidth", 1, 1, {0}, {kMaxTimeUs}, {0}},
  {Setting::kMirror, "CameraSetMirror", "CameraGetMirror", 2, 1, {0}, {1}, {0}},
  {Setting::kGain, "CameraSetGain", "CameraGetGain", 1, 3, {0, 0, 0}, {400, 400, 400}, {100, 100, 100}},
  {Setting::kDenoise3D, "CameraSetDenoise3DParams", "CameraGetDenoise3DParams", 1, 3, {0, 0, 0}, {1, 8, 1}, {0, 0, 0}},
  {Setting::kOutputState, "CameraSetIOState", nullptr, 4, 1, {0}, {1}, {0}},
  {Setting::kInputState, "KsSimSetInputState", "CameraGetIOState", 2, 1, {0}, {1}, {0}},
  {Setting::kInputMode, "CameraSetInPutIOMode", nullptr, 2, 1, {0}, {2}, {0}},
  {Setting::kOutputMode, "CameraSetOutPutIOMode", nullptr, 4, 1, {0}, {4}, {3}},
  {Setting::kOutputPwm, "CameraSetOutPutPWM", nullptr, 2, 2, {1, 0}, {kMaxTimeUs, 100}, {1000, 50}},
  {Setting::kIspOutFormat, "CameraSetIspOutFormat", nullptr, 1, 1, {0}, {4294967295.0}, {0}},  // from the model
};
// clang-format on

static_assert(std::size(kSettings) == static_cast<size_t>(Setting::kCount));

}  // namespace

SettingDescriptor DescribeSetting(Setting id, const CameraModel& model) {
  SettingDescriptor row = kSettings[static_cast<size_t>(id)];
  switch (id) {
    case Setting::kAnalogGain:
      row.min[0] = model.analog_gain_min;
      row.max[0] = model.analog_gain_max;
      row.defaults[0] = UnityAnalogGain(model);
      break;
    case Setting::kTriggerMode:
      row.max[0] = model.trigger_modes - 1;
      break;
    case Setting::kIspOutFormat:
      row.defaults[0] = model.color ? kOutputBgr24 : kOutputGray8;
      break;
    default:
      break;
  }
  return row;
}

bool FindSettingBySetter(const char* setter, Setting& id) {
  if (setter == nullptr) return false;
  for (const auto& row : kSettings) {
    if (std::strcmp(row.setter, setter) == 0) {
      id = row.id;
      return true;
    }
  }
  return false;
}

SettingsStore::SettingsStore(const CameraModel& model) : model_(&model) {
  for (const auto& generic : kSettings) {
    const SettingDescriptor row = DescribeSetting(generic.id, model);
    auto& slot = values_[static_cast<size_t>(row.id)];
    for (int line = 0; line < row.lines; ++line) {
      for (int v = 0; v < row.values; ++v) slot.push_back(row.defaults[v]);
    }
  }
}

StoreResult SettingsStore::Set(Setting id, int line,
                               const std::array<double, kMaxSettingValues>& values) {
  const SettingDescriptor row = DescribeSetting(id, *model_);
  if (line < 0 || line >= row.lines) return StoreResult::kBadLine;
  for (int v = 0; v < row.values; ++v) {
    if (!(values[v] >= row.min[v] && values[v] <= row.max[v])) return StoreResult::kOutOfRange;
  }
  auto& slot = values_[static_cast<size_t>(id)];
  for (int v = 0; v < row.values; ++v) slot[line * row.values + v] = values[v];
  return StoreResult::kOk;
}

StoreResult SettingsStore::Get(Setting id, int line,
                               std::array<double, kMaxSettingValues>& values) const {
  const SettingDescriptor& row = kSettings[static_cast<size_t>(id)];
  if (line < 0 || line >= row.lines) return StoreResult::kBadLine;
  const auto& slot = values_[static_cast<size_t>(id)];
  values = {};
  for (int v = 0; v < row.values; ++v) values[v] = slot[line * row.values + v];
  return StoreResult::kOk;
}

double SettingsStore::Value(Setting id, int value_index) const {
  return Value(id, 0, value_index);
}

double SettingsStore::Value(Setting id, int line, int value_index) const {
  const SettingDescriptor& row = kSettings[static_cast<size_t>(id)];
  return values_[static_cast<size_t>(id)][line * row.values + value_index];
}

}  // namespace kssim
