// The plain settings: each setter writes the camera's store, each getter reads it back.
#include <algorithm>

#include "camlib/camera_api.h"
#include "sim/camera/sim_control.h"
#include "sim/camera/src/function_names.h"
#include "sim/camera/src/library.h"
#include "sim/camera/src/setting_calls.h"

using namespace kssim;

// Every setting whose pair is made from its line of the list.
#define KS_SIM_SETTING(id, pair, setter, getter, ...) \
  KS_SIM_PAIR_##pair(Setting::id, setter, getter)
#include "sim/camera/src/settings_list.inc"
#undef KS_SIM_SETTING

// The mode is kept as a plain number in the store. Camera::Processing does not read it, so it has
// no effect on the processed image.
CameraSdkStatus CameraSetClrTempMode(CameraHandle handle, int mode) {
  return SetValue(names::CameraSetClrTempMode, handle, Setting::kClrTempMode, mode,
                  FormatArgs(handle, mode));
}

// The gains are whole numbers in hundredths: 100 is a factor of 1.0, as the frame header shows
// when it divides them by 100.
CameraSdkStatus CameraSetGain(CameraHandle handle, int red, int green, int blue) {
  return RunCameraCall(
      names::CameraSetGain, handle, FormatArgs(handle, red, green, blue),
      [&](Library&, Camera& camera) {
        // Red, green and blue go in as components 0, 1 and 2 of one setting, in a single Set call.
        // Camera::Processing and the frame header read them back by the same numbers, so the order
        // here must stay.
        return StoreStatus(camera.settings().Set(
            Setting::kGain, 0,
            {static_cast<double>(red), static_cast<double>(green), static_cast<double>(blue)}));
      });
}

CameraSdkStatus CameraGetGain(CameraHandle handle, int* red, int* green, int* blue) {
  return RunCameraCall(names::CameraGetGain, handle,
                       FormatArgs(handle, Pointer{red}, Pointer{green}, Pointer{blue}),
                       [&](Library& library, Camera& camera) {
                         // All three pointers are required and tested before the first write, so a
                         // failed call leaves every output untouched.
                         if (red == nullptr || green == nullptr || blue == nullptr)
                           return kSimStatusBadArgument;
                         int* const outputs[] = {red, green, blue};
                         for (int i = 0; i < 3; ++i) {
                           // The loop index does two jobs: it picks the stored component and it
                           // numbers the output for Report, so output 1 is green in both.
                           Report(library, names::CameraGetGain, i, outputs[i],
                                  static_cast<int>(camera.settings().Value(Setting::kGain, i)));
                         }
                         return 0;
                       });
}

CameraSdkStatus CameraSetDenoise3DParams(CameraHandle handle, int enable, int count,
                                         float* weights) {
  return RunCameraCall(
      names::CameraSetDenoise3DParams, handle, FormatArgs(handle, enable, count, Pointer{weights}),
      [&](Library&, Camera& camera) {
        // The store keeps only whether custom weights were given. The weights themselves live in
        // the camera's own vector, because their number varies with the count.
        const double custom = weights != nullptr ? 1.0 : 0.0;
        const StoreResult stored = camera.settings().Set(
            Setting::kDenoise3D, 0,
            {static_cast<double>(enable), static_cast<double>(count), custom});
        // This must come before the copy below: the count says how many floats are read from the
        // caller's array, so a refused count must never get that far. Without an array the copied
        // range is empty, which drops custom weights left from an earlier call.
        if (stored != StoreResult::kOk) return StoreStatus(stored);
        // Custom weights are one per frame of the count.
        camera.denoise_weights().assign(weights != nullptr ? weights : nullptr,
                                        weights != nullptr ? weights + count : nullptr);
        return 0;
      });
}

CameraSdkStatus CameraGetDenoise3DParams(CameraHandle handle, int* enable, int* count,
                                         int* custom_weights, float* weights) {
  return RunCameraCall(
      names::CameraGetDenoise3DParams, handle,
      FormatArgs(handle, Pointer{enable}, Pointer{count}, Pointer{custom_weights},
                 Pointer{weights}),
      [&](Library& library, Camera& camera) {
        // Every output may be null: a caller asks only for what it needs.
        const SettingsStore& settings = camera.settings();
        // Read ahead of the outputs because it is needed twice: as the reported count and as the
        // length of the weights loop, even when the caller passes no count pointer.
        const int frames = static_cast<int>(settings.Value(Setting::kDenoise3D, 1));
        Report(library, names::CameraGetDenoise3DParams, 0, enable,
               static_cast<int>(settings.Value(Setting::kDenoise3D, 0)));
        Report(library, names::CameraGetDenoise3DParams, 1, count, frames);
        Report(library, names::CameraGetDenoise3DParams, 2, custom_weights,
               static_cast<int>(settings.Value(Setting::kDenoise3D, 2)));
        // The caller's array must have room for as many floats as the stored count, which may be
        // larger than the caller expects if it has not asked for the count first.
        if (weights != nullptr) {
          const auto& stored = camera.denoise_weights();
          for (int i = 0; i < frames; ++i) {
            // Where no custom weight is stored, every frame gets an equal share: a count of 4
            // gives 0.25 each, adding up to 1. A count of zero never enters the loop, so there is
            // no division by zero.
            weights[i] = static_cast<size_t>(i) < stored.size() ? stored[static_cast<size_t>(i)]
                                                                : 1.0f / static_cast<float>(frames);
          }
        }
        return 0;
      });
}

// Writes the output lines, while CameraGetIOState reads the input lines. They are separate
// settings, so a state set here is not what that call reports.
CameraSdkStatus CameraSetIOState(CameraHandle handle, int output, uint32_t state) {
  return SetLineValue(names::CameraSetIOState, handle, Setting::kOutputState, output, state,
                      FormatArgs(handle, output, state));
}

// The input number selects the line of kInputState, and the value comes from the store like any
// other setting.
CameraSdkStatus CameraGetIOState(CameraHandle handle, int input, uint32_t* state) {
  return GetLineValue(names::CameraGetIOState, handle, Setting::kInputState, input, state,
                      FormatArgs(handle, input, Pointer{state}));
}

// Inputs and outputs number their lines separately: input 0 here and output 0 in
// CameraSetOutPutIOMode are entries of two different settings.
CameraSdkStatus CameraSetInPutIOMode(CameraHandle handle, int input, int mode) {
  return SetLineValue(names::CameraSetInPutIOMode, handle, Setting::kInputMode, input, mode,
                      FormatArgs(handle, input, mode));
}

CameraSdkStatus CameraSetOutPutIOMode(CameraHandle handle, int output, int mode) {
  return SetLineValue(names::CameraSetOutPutIOMode, handle, Setting::kOutputMode, output, mode,
                      FormatArgs(handle, output, mode));
}

CameraSdkStatus CameraSetOutPutPWM(CameraHandle handle, int output, uint32_t period,
                                   uint32_t duty) {
  return RunCameraCall(names::CameraSetOutPutPWM, handle, FormatArgs(handle, output, period, duty),
                       [&](Library&, Camera& camera) {
                         // Period and duty are components 0 and 1 of the output's line. The third
                         // component is written as 0.0 each time, so whatever it held before is
                         // replaced.
                         return StoreStatus(camera.settings().Set(
                             Setting::kOutputPwm, output,
                             {static_cast<double>(period), static_cast<double>(duty), 0.0}));
                       });
}

// No page is made. The body ignores its arguments, so the callback is neither kept nor called;
// pointers show up in the argument text only as "ptr" or "null", and the caption as quoted text.
CameraSdkStatus CameraCreateSettingPage(CameraHandle handle, CameraWindow parent,
                                        const char* caption, CameraPageCallback callback,
                                        void* context, uint32_t flags) {
  return RunCameraCall(
      names::CameraCreateSettingPage, handle,
      FormatArgs(handle, Pointer{parent}, Text{caption},
                 Pointer{reinterpret_cast<const void*>(callback)}, Pointer{context}, flags),
      [&](Library&, Camera&) { return 0; });
}

CameraSdkStatus CameraShowSettingPage(CameraHandle handle, int show) {
  // The show value changes no state; it appears only in the call's argument text.
  return RunCameraCall(names::CameraShowSettingPage, handle, FormatArgs(handle, show),
                       [&](Library&, Camera&) { return 0; });
}
