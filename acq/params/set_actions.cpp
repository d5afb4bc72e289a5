#include "acq/params/set_actions.h"

#include <cmath>
#include <cstdio>

#include "acq/grab_gate.h"
#include "acq/output_format.h"
#include "platform/platform.h"

namespace setting {

bool TruncatesToInt32(double value, int32_t* result) {
  if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) return false;
  *result = static_cast<int32_t>(value);
  return true;
}

Herror StoreGrabTimeout(SetContext& c) {
  StoreShared(c.s.grab_timeout_ms, c.value.integer);
  return H_MSG_OK;
}

Herror Play(SetContext& c) {
  SetAcquisitionStarted(c.s, true);
  if (c.handle != 0) g_Camera.CameraPlay(c.handle);
  return H_MSG_OK;
}

Herror SoftTrigger(SetContext& c) {
  g_Camera.CameraSoftTrigger(c.handle);
  return H_MSG_OK;
}

Herror Pause(SetContext& c) {
  if (c.handle != 0) g_Camera.CameraPause(c.handle);
  SetAcquisitionStarted(c.s, false);
  return H_MSG_OK;
}

// The library's settings window, created anew on every request, owned by the active window.
Herror ShowSettings(SetContext& c) {
  char caption[MAX_STRING + 32];
  const int device_length = static_cast<int>(BoundedLength(c.fginst.device, MAX_STRING));
  std::snprintf(caption, sizeof caption, "[%.*s]%s", device_length, c.fginst.device,
                "Camera Settings");
  const platform::WindowHandle parent = platform::GetActiveWindow();
  g_Camera.CameraCreateSettingPage(c.handle, parent, caption, nullptr, nullptr, 0);
  g_Camera.CameraShowSettingPage(c.handle, 1);
  return H_MSG_OK;
}

Herror ExposureTime(SetContext& c) {
  g_Camera.CameraSetExposureTime(c.handle, static_cast<double>(c.value.integer));
  return H_MSG_OK;
}

// 0 switches anti-flicker off; 1 on for 50 Hz light; every other value on for 60 Hz light.
Herror AntiFlicker(SetContext& c) {
  if (c.value.integer == 0) {
    g_Camera.CameraSetAntiFlick(c.handle, 0);
    return H_MSG_OK;
  }
  g_Camera.CameraSetAntiFlick(c.handle, 1);
  g_Camera.CameraSetLightFrequency(c.handle, c.value.integer == 1 ? 0 : 1);
  return H_MSG_OK;
}

Herror Noise3D(SetContext& c) {
  const int32_t frames = c.value.listed->number;
  g_Camera.CameraSetDenoise3DParams(c.handle, frames != 0 ? 1 : 0, frames, nullptr);
  return H_MSG_OK;
}

Herror SendStoredRegion(SetContext& c) {
  c.s.resolution.preset_index = kCustomResolutionIndex;
  g_Camera.CameraSetImageResolution(c.handle, &c.s.resolution);
  return H_MSG_OK;
}

// 255 applies the stored custom region again; any other value selects that preset on its own
// record. Either way the stored record is refreshed from the camera.
Herror Resolution(SetContext& c) {
  if (c.value.integer == kCustomResolutionIndex) {
    SendStoredRegion(c);
  } else {
    CameraResolution preset{};
    preset.preset_index = Low32(c.value.integer);
    g_Camera.CameraSetImageResolution(c.handle, &preset);
  }
  g_Camera.CameraGetImageResolution(c.handle, &c.s.resolution);
  return H_MSG_OK;
}

// Every text is accepted: the two binning texts select theirs, any other text no binning.
Herror ResolutionMode(SetContext& c) {
  const EnumText* mode = FindEnumText(kResolutionModes, c.value.text);
  SetBinningCode(c.s.resolution, mode != nullptr ? mode->number : 0);
  return SendStoredRegion(c);
}

Herror ColorTemperature(SetContext& c) {
  g_Camera.CameraSetClrTempMode(c.handle, 1);
  g_Camera.CameraSetPresetClrTemp(c.handle, Low32(c.value.integer));
  return H_MSG_OK;
}

// The factor in analog-gain units of the camera's step; a step that is no positive number
// cannot convert it.
Herror AnalogGain(SetContext& c) {
  const double step = static_cast<double>(c.s.capability.analog_gain_step);
  int32_t units = 0;
  if (!std::isfinite(step) || step <= 0.0 || !TruncatesToInt32(c.value.real / step, &units)) {
    return H_ERR_FGPARV;
  }
  g_Camera.CameraSetAnalogGain(c.handle, units);
  return H_MSG_OK;
}

// The set operation takes more depths than the catalogue lists.
constexpr int64_t kAcceptedBitsPerChannel[] = {8, 10, 12, 14, 16};

// The library's output format follows the bit depth, as open chose it.
Herror BitsPerChannel(SetContext& c) {
  bool accepted = false;
  for (const int64_t bits : kAcceptedBitsPerChannel) accepted = accepted || bits == c.value.integer;
  if (!accepted) return H_ERR_FGPARV;
  const int32_t bits = Low32(c.value.integer);
  StoreShared(c.fginst.bits_per_channel, bits);
  if (c.handle != 0) {
    g_Camera.CameraSetIspOutFormat(c.handle,
                                   OutputFormatFor(LoadShared(c.fginst.num_channels), bits));
  }
  return H_MSG_OK;
}

Herror ColorSpace(SetContext& c) {
  const int32_t channels = c.value.listed->number;
  StoreShared(c.fginst.num_channels, channels);
  g_Camera.CameraSetIspOutFormat(c.handle,
                                 OutputFormatFor(channels, LoadShared(c.fginst.bits_per_channel)));
  CopyBounded(c.fginst.color_space, c.value.listed->text);
  return H_MSG_OK;
}

Herror InputLineMode(SetContext& c) {
  g_Camera.CameraSetInPutIOMode(c.handle, 0, c.value.listed->number);
  CopyBounded(c.s.input0_mode, c.value.text);
  return H_MSG_OK;
}

}  // namespace setting
