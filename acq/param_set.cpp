// Setting parameters: checks as each parameter makes them, the module's and the host's stored
// values, and the camera library's setters.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "acq/catalogue.h"
#include "acq/hAcqKestrolane.h"
#include "acq/output_format.h"
#include "acq/region.h"
#include "acq/text.h"
#include "camlib/camera_table.h"
#include "platform/platform.h"

namespace {

// How a row reads the first value cell.
enum class ReadKind : uint8_t {
  kIgnored,
  kInt32,  // the low 32 bits of the integer, sign-extended
  kInt64,
  kFloat,
  kText,
};

// What a row needs before it reads the value; without it the row answers 2 and does nothing.
enum class Needs : uint8_t { kNothing, kCamera, kColourCamera };

struct SetValue {
  int64_t integer;
  double real;
  const char* text;
  const EnumText* listed;  // the accepted entry the text matched
};

struct SetContext {
  InstanceState& s;
  FGInstance& fginst;
  CameraHandle handle;
  SetValue value;
};

using Action = Herror (*)(SetContext& c);

// One row: checks in the order tag, camera, accepted texts, then the action (which makes the
// row's own checks first).
struct SetRow {
  const char* name;
  ReadKind read;
  int32_t required_tag;  // 0: the tag is not looked at
  Needs needs;
  std::span<const EnumText> accepted;  // not empty: the text must be one of these
  Action apply;
};

// A float truncated toward zero into Int, saturated at Int's limits; a float that is no number
// has no such value.
template <typename Int>
bool TruncateSaturating(double real, Int* result) {
  constexpr double kBound = static_cast<double>(uint64_t{1} << std::numeric_limits<Int>::digits);
  if (std::isnan(real)) return false;
  if (real >= kBound) {
    *result = std::numeric_limits<Int>::max();
  } else if (real <= -kBound) {
    *result = std::numeric_limits<Int>::min();
  } else {
    *result = static_cast<Int>(real);
  }
  return true;
}

// Reads the first cell the row's way, by what the cell holds: an integer row takes a float cell
// truncated and saturated to its width, a float row takes an integer cell as a double. A number
// is never read out of a text cell (or a cell of no numeric type), whose slot holds a pointer.
Herror ReadValue(const Hcpar& cell, ReadKind kind, SetValue* value) {
  *value = SetValue{};
  const bool numeric =
      kind == ReadKind::kInt32 || kind == ReadKind::kInt64 || kind == ReadKind::kFloat;
  if (numeric && cell.type != LONG_PAR && cell.type != DOUBLE_PAR) return H_ERR_FGPART;
  const bool is_float = cell.type == DOUBLE_PAR;
  switch (kind) {
    case ReadKind::kIgnored:
      break;
    case ReadKind::kInt32: {
      int32_t low = static_cast<int32_t>(cell.par.l);
      if (is_float && !TruncateSaturating(cell.par.d, &low)) return H_ERR_FGPARV;
      value->integer = low;
      break;
    }
    case ReadKind::kInt64:
      value->integer = cell.par.l;
      if (is_float && !TruncateSaturating(cell.par.d, &value->integer)) return H_ERR_FGPARV;
      break;
    case ReadKind::kFloat:
      value->real = is_float ? cell.par.d : static_cast<double>(cell.par.l);
      break;
    case ReadKind::kText:
      value->text = cell.par.s;
      break;
  }
  return H_MSG_OK;
}

int32_t Low32(int64_t value) {
  return static_cast<int32_t>(value);
}

// A double that truncates toward zero into a 32-bit integer; false when it is not finite or
// leaves the range.
bool TruncatesToInt32(double value, int32_t* result) {
  if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) return false;
  *result = static_cast<int32_t>(value);
  return true;
}

using T = CameraFunctionTable;

template <auto Setter>
Herror SendSigned(SetContext& c) {
  (g_Camera.*Setter)(c.handle, Low32(c.value.integer));
  return H_MSG_OK;
}

template <auto Setter>
Herror SendUnsigned(SetContext& c) {
  (g_Camera.*Setter)(c.handle, static_cast<uint32_t>(c.value.integer));
  return H_MSG_OK;
}

template <auto Setter>
Herror SendListed(SetContext& c) {
  (g_Camera.*Setter)(c.handle, c.value.listed->number);
  return H_MSG_OK;
}

Herror StoreGrabTimeout(SetContext& c) {
  c.s.grab_timeout_ms = c.value.integer;
  return H_MSG_OK;
}

Herror Play(SetContext& c) {
  c.s.acquisition_started = true;
  if (c.handle != 0) g_Camera.CameraPlay(c.handle);
  return H_MSG_OK;
}

Herror SoftTrigger(SetContext& c) {
  g_Camera.CameraSoftTrigger(c.handle);
  return H_MSG_OK;
}

Herror Pause(SetContext& c) {
  if (c.handle != 0) g_Camera.CameraPause(c.handle);
  c.s.acquisition_started = false;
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

template <int Direction>
Herror Mirror(SetContext& c) {
  g_Camera.CameraSetMirror(c.handle, Direction, c.value.listed->number);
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

template <auto Offset>
Herror RegionOffset(SetContext& c) {
  c.s.resolution.*Offset = Low32(c.value.integer);
  return SendStoredRegion(c);
}

// A region side: the software zoom is dropped and the output size follows the binning.
template <auto FieldOfView, auto Output>
Herror RegionSide(SetContext& c) {
  CameraResolution& r = c.s.resolution;
  r.zoom_width = 0;
  r.zoom_height = 0;
  r.*FieldOfView = Low32(c.value.integer);
  r.*Output = Low32(c.value.integer);
  UpdateOutputSize(r);
  return SendStoredRegion(c);
}

Herror ColorTemperature(SetContext& c) {
  g_Camera.CameraSetClrTempMode(c.handle, 1);
  g_Camera.CameraSetPresetClrTemp(c.handle, Low32(c.value.integer));
  return H_MSG_OK;
}

// One channel in hundredths; the other two keep what the camera reports, or unit gain when it
// reports nothing.
template <int Channel>
Herror ChannelGain(SetContext& c) {
  int32_t hundredths = 0;
  if (!TruncatesToInt32(c.value.real * 100.0, &hundredths)) return H_ERR_FGPARV;
  int gains[3] = {100, 100, 100};
  g_Camera.CameraGetGain(c.handle, &gains[0], &gains[1], &gains[2]);
  gains[Channel] = hundredths;
  g_Camera.CameraSetGain(c.handle, gains[0], gains[1], gains[2]);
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

constexpr int64_t kAcceptedBitsPerChannel[] = {8, 10, 12, 14, 16};

// The library's output format follows the bit depth, as open chose it.
Herror BitsPerChannel(SetContext& c) {
  bool accepted = false;
  for (const int64_t bits : kAcceptedBitsPerChannel) accepted = accepted || bits == c.value.integer;
  if (!accepted) return H_ERR_FGPARV;
  c.fginst.bits_per_channel = Low32(c.value.integer);
  if (c.handle != 0) {
    g_Camera.CameraSetIspOutFormat(
        c.handle, OutputFormatFor(c.fginst.num_channels, c.fginst.bits_per_channel));
  }
  return H_MSG_OK;
}

Herror ColorSpace(SetContext& c) {
  const int32_t channels = c.value.listed->number;
  c.fginst.num_channels = channels;
  g_Camera.CameraSetIspOutFormat(c.handle, OutputFormatFor(channels, c.fginst.bits_per_channel));
  CopyBounded(c.fginst.color_space, c.value.listed->text);
  return H_MSG_OK;
}

// Line modes keep the text as the caller spelled it.
Herror InputLineMode(SetContext& c) {
  g_Camera.CameraSetInPutIOMode(c.handle, 0, c.value.listed->number);
  CopyBounded(c.s.input0_mode, c.value.text);
  return H_MSG_OK;
}

template <int Line, auto Field>
Herror OutputLineMode(SetContext& c) {
  g_Camera.CameraSetOutPutIOMode(c.handle, Line, c.value.listed->number);
  CopyBounded(c.s.*Field, c.value.text);
  return H_MSG_OK;
}

// Period and duty always go together, the other one as stored.
template <auto Field, int Output>
Herror Pwm(SetContext& c) {
  (c.s.*Field)[Output] = static_cast<uint32_t>(c.value.integer);
  if (c.handle != 0) {
    g_Camera.CameraSetOutPutPWM(c.handle, Output, c.s.pwm_period[Output], c.s.pwm_duty[Output]);
  }
  return H_MSG_OK;
}

template <int Output>
Herror OutputState(SetContext& c) {
  c.s.output_states[Output] = Low32(c.value.integer);
  if (c.handle != 0) {
    g_Camera.CameraSetIOState(c.handle, Output, static_cast<uint32_t>(c.value.integer));
  }
  return H_MSG_OK;
}

// A window field: refused when the whole value and the other side of its axis sum to more than
// the sensor holds; otherwise the field takes the value's low 32 bits. The sum is compared
// exactly: the limit less the other side (two 32-bit numbers) cannot overflow 64 bits.
template <auto Field, auto Other, auto Limit>
Herror WindowField(SetContext& c) {
  const int64_t value = c.value.integer;
  if (value > int64_t{c.fginst.*Limit} - int64_t{c.fginst.*Other}) return H_ERR_FGPARV;
  c.fginst.*Field = Low32(value);
  return H_MSG_OK;
}

using R = CameraResolution;
using I = FGInstance;
using S = InstanceState;
constexpr ReadKind kNone = ReadKind::kIgnored;
constexpr ReadKind kI32 = ReadKind::kInt32;
constexpr ReadKind kI64 = ReadKind::kInt64;
constexpr ReadKind kF = ReadKind::kFloat;
constexpr ReadKind kTxt = ReadKind::kText;
constexpr Needs kAlways = Needs::kNothing;
constexpr Needs kCam = Needs::kCamera;
constexpr Needs kColour = Needs::kColourCamera;
constexpr std::span<const EnumText> kAny{};

// The settable parameters in dispatch order.
constexpr SetRow kSetRows[] = {
    {"grab_timeout", kI64, LONG_PAR, kAlways, kAny, StoreGrabTimeout},
    {"camera_play", kNone, 0, kAlways, kAny, Play},
    {"software_trig", kNone, 0, kCam, kAny, SoftTrigger},
    {"camera_pause", kNone, 0, kAlways, kAny, Pause},
    {"show_camera_settings", kNone, 0, kCam, kAny, ShowSettings},
    {"shutter", kI64, 0, kCam, kAny, ExposureTime},
    {"contrast", kI32, 0, kCam, kAny, SendSigned<&T::CameraSetContrast>},
    {"gamma", kI32, 0, kCam, kAny, SendSigned<&T::CameraSetGamma>},
    {"exposure_mode", kI32, 0, kCam, kAny, SendSigned<&T::CameraSetAeState>},
    {"auto_exposure_target", kI32, 0, kCam, kAny, SendSigned<&T::CameraSetAeTarget>},
    {"frame_speed", kI32, 0, kCam, kAny, SendSigned<&T::CameraSetFrameSpeed>},
    {"anti_flick", kI64, 0, kCam, kAny, AntiFlicker},
    {"horizontal_mirror_enable", kTxt, STRING_PAR, kCam, kEnableStates, Mirror<0>},
    {"vertical_mirror_enable", kTxt, STRING_PAR, kCam, kEnableStates, Mirror<1>},
    {"sharpness", kI32, 0, kCam, kAny, SendSigned<&T::CameraSetSharpness>},
    {"noise_reduction_2d", kTxt, STRING_PAR, kCam, kEnableStates,
     SendListed<&T::CameraSetNoiseFilter>},
    {"noise_reduction_3d", kTxt, STRING_PAR, kCam, g_Noise3DList, Noise3D},
    {"rotate", kTxt, STRING_PAR, kCam, g_RotationList, SendListed<&T::CameraSetRotate>},
    {"monochrome_enable", kTxt, STRING_PAR, kCam, kEnableStates,
     SendListed<&T::CameraSetMonochrome>},
    {"inverse_enable", kTxt, STRING_PAR, kCam, kEnableStates, SendListed<&T::CameraSetInverse>},
    {"resolution", kI64, 0, kCam, kAny, Resolution},
    {"resolution_mod", kTxt, STRING_PAR, kCam, kAny, ResolutionMode},
    {"offsetX", kI32, 0, kCam, kAny, RegionOffset<&R::offset_x>},
    {"offsetY", kI32, 0, kCam, kAny, RegionOffset<&R::offset_y>},
    {"width", kI32, 0, kCam, kAny, RegionSide<&R::fov_width, &R::output_width>},
    {"height", kI32, 0, kCam, kAny, RegionSide<&R::fov_height, &R::output_height>},
    {"trigger_mode", kI32, 0, kCam, kAny, SendSigned<&T::CameraSetTriggerMode>},
    {"trigger_level_jitter_time", kI32, 0, kCam, kAny,
     SendUnsigned<&T::CameraSetExtTrigJitterTime>},
    {"trigger_delay_time", kI32, 0, kCam, kAny, SendUnsigned<&T::CameraSetTriggerDelayTime>},
    {"trigger_shutter_mode", kTxt, STRING_PAR, kCam, kTriggerShutterModes,
     SendListed<&T::CameraSetExtTrigShutterType>},
    {"trigger_signal_type", kTxt, STRING_PAR, kCam, kTriggerSignalTypes,
     SendListed<&T::CameraSetExtTrigSignalType>},
    {"strobe_mode", kTxt, STRING_PAR, kCam, kStrobeModes, SendListed<&T::CameraSetStrobeMode>},
    {"strobe_polarity", kTxt, STRING_PAR, kCam, kStrobePolarities,
     SendListed<&T::CameraSetStrobePolarity>},
    {"strobe_delay_time", kI32, 0, kCam, kAny, SendUnsigned<&T::CameraSetStrobeDelayTime>},
    {"strobe_pulse_width", kI32, 0, kCam, kAny, SendUnsigned<&T::CameraSetStrobePulseWidth>},
    {"color_temperature", kI32, 0, kColour, kAny, ColorTemperature},
    {"red_gain", kF, 0, kColour, kAny, ChannelGain<0>},
    {"green_gain", kF, 0, kColour, kAny, ChannelGain<1>},
    {"blue_gain", kF, 0, kColour, kAny, ChannelGain<2>},
    {"saturation", kI32, 0, kColour, kAny, SendSigned<&T::CameraSetSaturation>},
    {"gain", kF, 0, kCam, kAny, AnalogGain},
    {"bits_per_channel", kI64, LONG_PAR, kAlways, kAny, BitsPerChannel},
    {"color_space", kTxt, STRING_PAR, kCam, kColorSpaces, ColorSpace},
    {"In0Mod", kTxt, STRING_PAR, kCam, kInputLineModes, InputLineMode},
    {"Out0Mod", kTxt, STRING_PAR, kCam, kOutputLineModes, OutputLineMode<0, &S::output0_mode>},
    {"Out1Mod", kTxt, STRING_PAR, kCam, kOutputLineModes, OutputLineMode<1, &S::output1_mode>},
    {"PWMOut0Cycle", kI32, 0, kAlways, kAny, Pwm<&S::pwm_period, 0>},
    {"PWMOut0Duty", kI32, 0, kAlways, kAny, Pwm<&S::pwm_duty, 0>},
    {"PWMOut1Cycle", kI32, 0, kAlways, kAny, Pwm<&S::pwm_period, 1>},
    {"PWMOut1Duty", kI32, 0, kAlways, kAny, Pwm<&S::pwm_duty, 1>},
    {"GPO0", kI32, 0, kAlways, kAny, OutputState<0>},
    {"GPO1", kI32, 0, kAlways, kAny, OutputState<1>},
    {"GPO2", kI32, 0, kAlways, kAny, OutputState<2>},
    {"GPO3", kI32, 0, kAlways, kAny, OutputState<3>},
    {"start_column", kI64, 0, kAlways, kAny,
     WindowField<&I::start_col, &I::image_width, &I::horizontal_resolution>},
    {"start_row", kI64, 0, kAlways, kAny,
     WindowField<&I::start_row, &I::image_height, &I::vertical_resolution>},
    {"image_width", kI64, 0, kAlways, kAny,
     WindowField<&I::image_width, &I::start_col, &I::horizontal_resolution>},
    {"image_height", kI64, 0, kAlways, kAny,
     WindowField<&I::image_height, &I::start_row, &I::vertical_resolution>},
};
static_assert(std::size(kSetRows) == 58);

bool HasWhatItNeeds(const SetRow& row, const InstanceState& s) {
  switch (row.needs) {
    case Needs::kNothing:
      return true;
    case Needs::kCamera:
      return s.camera_handle != 0;
    case Needs::kColourCamera:
      return s.camera_handle != 0 && s.capability.is_monochrome == 0;
  }
  return false;
}

}  // namespace

Herror FGSetParam(Hproc_handle /*proc_id*/, FGInstance* fginst, char* param, Hcpar* value,
                  HINT num) {
  for (const SetRow& row : kSetRows) {
    if (!EqualsIgnoringCase(row.name, param)) continue;
    InstanceState& s = *StateOf(fginst);
    // No value cell to read: a value not accepted, before even its type tag is looked at.
    const bool takes_value = row.read != ReadKind::kIgnored || row.required_tag != 0;
    if (takes_value && (value == nullptr || num < 1)) return H_ERR_FGPARV;
    if (row.required_tag != 0 && value->type != row.required_tag) return H_ERR_FGPART;
    if (!HasWhatItNeeds(row, s)) return H_MSG_OK;
    SetContext c{s, *fginst, s.camera_handle, {}};
    if (takes_value) {
      if (const Herror read = ReadValue(*value, row.read, &c.value); read != H_MSG_OK) return read;
    }
    if (!row.accepted.empty()) {
      c.value.listed = FindEnumText(row.accepted, c.value.text);
      if (c.value.listed == nullptr) return H_ERR_FGPARV;
    }
    return row.apply(c);
  }
  return H_ERR_FGPARAM;
}
