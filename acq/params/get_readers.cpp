#include "acq/params/get_readers.h"

#include <cmath>
#include <cstring>

#include "acq/region.h"
#include "acq/text.h"

namespace reading {
namespace {

// Truncated toward zero; beyond the 32-bit range the nearest end, and NaN reads 0.
int32_t SaturatingInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

Answer ExposureTime(InstanceState& s, const FGInstance&) {
  double microseconds = 0.0;
  g_Camera.CameraGetExposureTime(CameraHandleOf(s), &microseconds);
  return Integer(SaturatingInt32(microseconds));
}

// Off reads 0 without asking for the light frequency; on reads the frequency index + 1.
Answer AntiFlicker(InstanceState& s, const FGInstance&) {
  int on = 0;
  g_Camera.CameraGetAntiFlick(CameraHandleOf(s), &on);
  if (on == 0) return Integer(0);
  int frequency = 0;
  g_Camera.CameraGetLightFrequency(CameraHandleOf(s), &frequency);
  return Integer(int64_t{frequency} + 1);
}

// Frame counts above the list's last entry read as that entry.
Answer Noise3D(InstanceState& s, const FGInstance&) {
  int on = 0;
  int frames = 0;
  g_Camera.CameraGetDenoise3DParams(CameraHandleOf(s), &on, &frames, nullptr, nullptr);
  if (on == 0 || frames < 2) return Text(EnumTextOf(g_Noise3DList, 0));
  return Text(EnumTextOf(g_Noise3DList, frames < kNoise3DMaxFrames ? frames : kNoise3DMaxFrames));
}

const CameraResolution& RefreshedResolution(InstanceState& s) {
  g_Camera.CameraGetImageResolution(CameraHandleOf(s), &s.resolution);
  return s.resolution;
}

Answer ResolutionMode(InstanceState& s, const FGInstance&) {
  return Text(EnumTextOf(kResolutionModes, BinningCodeOf(RefreshedResolution(s))));
}

// Units times the step in single precision, as the camera computes its gain factor.
Answer AnalogGain(InstanceState& s, const FGInstance&) {
  int units = 0;
  g_Camera.CameraGetAnalogGain(CameraHandleOf(s), &units);
  const float factor = static_cast<float>(units) * s.capability.analog_gain_step;
  return Real(static_cast<double>(factor));
}

// Three or four channels are colour (the grab turns a 4 into 3); any other count is gray.
Answer ColorSpace(InstanceState&, const FGInstance& fginst) {
  const int32_t stored = LoadShared(fginst.num_channels);
  const int32_t channels = stored == 3 || stored == 4 ? 3 : 1;
  return Text(EnumTextOf(kColorSpaces, channels));
}

Answer GrabTimeout(InstanceState& s, const FGInstance&) {
  return Integer(LoadShared(s.grab_timeout_ms));
}

// The stored device record's text; one that fills all its bytes without a terminator is
// answered from a terminated copy kept per slot.
Answer SerialNumber(InstanceState& s, const FGInstance&) {
  const char* serial = s.device.serial_number;
  if (BoundedLength(serial, kDeviceTextSize) < kDeviceTextSize) return Text(serial);
  static char terminated[FG_MAX_INST][kDeviceTextSize + 1];
  const int32_t slot = s.slot_index >= 0 && s.slot_index < FG_MAX_INST ? s.slot_index : 0;
  std::memcpy(terminated[slot], serial, kDeviceTextSize);
  terminated[slot][kDeviceTextSize] = '\0';
  return Text(terminated[slot]);
}

}  // namespace reading
