// The shape shared by the plain setters and getters: one value (of one line) into or out of the
// camera's settings store.
#pragma once

#include <string>

#include "sim/camera/sim_control.h"
#include "sim/camera/src/function_names.h"
#include "sim/camera/src/library.h"

namespace kssim {

// Folds the store's two refusals, a bad line and a value out of range, into one status, so the
// caller of a setter cannot tell from it which of the two occurred.
inline CameraSdkStatus StoreStatus(StoreResult result) {
  return result == StoreResult::kOk ? 0 : kSimStatusBadArgument;
}

// Meant for settings with one value per line: the store's one-value Set fills the other two places
// with 0.0, and a setting of two or three values would have those zeros checked and written as
// well.
inline CameraSdkStatus SetLineValue(const char* function, CameraHandle handle, Setting id, int line,
                                    double value, const CallArguments& arguments) {
  return RunCameraCall(function, handle, arguments, [&](Library&, Camera& camera) {
    return StoreStatus(camera.settings().Set(id, line, value));
  });
}

inline CameraSdkStatus SetValue(const char* function, CameraHandle handle, Setting id, double value,
                                const CallArguments& arguments) {
  return SetLineValue(function, handle, id, 0, value, arguments);
}

template <typename T>
CameraSdkStatus GetLineValue(const char* function, CameraHandle handle, Setting id, int line,
                             T* out, const CallArguments& arguments) {
  return RunCameraCall(function, handle, arguments, [&](Library& library, Camera& camera) {
    // Checked before the store is read and before Report is handed the pointer, so a null out ends
    // as a bad argument.
    if (out == nullptr) return kSimStatusBadArgument;
    std::array<double, kMaxSettingValues> values{};
    if (camera.settings().Get(id, line, values) != StoreResult::kOk) return kSimStatusBadArgument;
    // The store holds doubles, which represent 32-bit int and uint32_t values exactly; a stored
    // fraction would be cut toward zero for those types, 2.9 becoming 2.
    Report(library, function, 0, out, static_cast<T>(values[0]));
    return 0;
  });
}

template <typename T>
CameraSdkStatus GetValue(const char* function, CameraHandle handle, Setting id, T* out) {
  // The argument text is made before the read, so it is built from the pointer and not from the
  // value found.
  return GetLineValue(function, handle, id, 0, out, FormatArgs(handle, Pointer{out}));
}

}  // namespace kssim

// The setter/getter pairs that settings_list.inc makes: the setter writes the setting, the
// getter reads it back. OWN settings have functions of their own.
#define KS_SIM_PAIR(type, setting, set_name, get_name)                                   \
  CameraSdkStatus set_name(CameraHandle handle, type value) {                            \
    return SetValue(names::set_name, handle, setting, value, FormatArgs(handle, value)); \
  }                                                                                      \
  CameraSdkStatus get_name(CameraHandle handle, type* value) {                           \
    return GetValue(names::get_name, handle, setting, value);                            \
  }
#define KS_SIM_PAIR_INT(setting, set_name, get_name) KS_SIM_PAIR(int, setting, set_name, get_name)
#define KS_SIM_PAIR_TIME(setting, set_name, get_name) \
  KS_SIM_PAIR(uint32_t, setting, set_name, get_name)
#define KS_SIM_PAIR_DOUBLE(setting, set_name, get_name) \
  KS_SIM_PAIR(double, setting, set_name, get_name)
// Expands to nothing, so an entry of this kind generates no definition that could clash with the
// separately written functions.
#define KS_SIM_PAIR_OWN(setting, set_name, get_name)
