// Reading parameters: the camera's current values, the values the module keeps, and the
// catalogue queries.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "acq/catalogue.h"
#include "acq/hAcqKestrolane.h"
#include "acq/region.h"
#include "acq/text.h"
#include "camlib/camera_table.h"

namespace {

struct Answer {
  int32_t type;
  int64_t integer;
  double real;
  const char* text;
};
constexpr Answer Integer(int64_t value) {
  return {LONG_PAR, value, 0.0, nullptr};
}
constexpr Answer Real(double value) {
  return {DOUBLE_PAR, 0, value, nullptr};
}
constexpr Answer Text(const char* text) {
  return {STRING_PAR, 0, 0.0, text};
}

void Put(Hcpar& cell, const Answer& answer) {
  switch (answer.type) {
    case LONG_PAR:
      PutIntegerCell(cell, answer.integer);
      break;
    case DOUBLE_PAR:
      PutFloatCell(cell, answer.real);
      break;
    default:
      PutTextCell(cell, answer.text);
      break;
  }
}

// Where a row's answer comes from, and so when it answers its fallback instead.
enum class Source : uint8_t {
  kKept,          // kept by the module or the host: always read
  kCamera,        // the camera library: the fallback without a camera handle
  kColourCamera,  // as kCamera, and the fallback on a monochrome sensor as well
};

using Reader = Answer (*)(InstanceState& s, const FGInstance& fginst);

struct GetRow {
  const char* name;
  Source source;
  Reader read;
  Answer fallback;
};

// Camera library values land in variables that start at 0, so a refused read answers 0.
template <auto Getter>
Answer SignedValue(InstanceState& s, const FGInstance&) {
  int value = 0;
  (g_Camera.*Getter)(s.camera_handle, &value);
  return Integer(value);
}

template <auto Getter>
Answer UnsignedValue(InstanceState& s, const FGInstance&) {
  uint32_t value = 0;
  (g_Camera.*Getter)(s.camera_handle, &value);
  return Integer(int64_t{value});
}

// Two-state values: any non-zero number reads as the list's text for 1.
template <auto Getter, const auto& list>
Answer NonZeroText(InstanceState& s, const FGInstance&) {
  int value = 0;
  (g_Camera.*Getter)(s.camera_handle, &value);
  return Text(EnumTextOf(list, value != 0 ? 1 : 0));
}

template <auto Getter, const auto& list, const auto& unlisted>
Answer ListedText(InstanceState& s, const FGInstance&) {
  int value = 0;
  (g_Camera.*Getter)(s.camera_handle, &value);
  const char* text = EnumTextOf(list, value);
  return Text(text != nullptr ? text : unlisted);
}

constexpr char kEmptyText[] = "";
constexpr char kErrorText[] = "error";

// Truncated toward zero; beyond the 32-bit range the nearest end, and NaN reads 0.
int32_t SaturatingInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

Answer ExposureTime(InstanceState& s, const FGInstance&) {
  double microseconds = 0.0;
  g_Camera.CameraGetExposureTime(s.camera_handle, &microseconds);
  return Integer(SaturatingInt32(microseconds));
}

// Off reads 0 without asking for the light frequency; on reads the frequency index + 1.
Answer AntiFlicker(InstanceState& s, const FGInstance&) {
  int on = 0;
  g_Camera.CameraGetAntiFlick(s.camera_handle, &on);
  if (on == 0) return Integer(0);
  int frequency = 0;
  g_Camera.CameraGetLightFrequency(s.camera_handle, &frequency);
  return Integer(int64_t{frequency} + 1);
}

template <int Direction>
Answer Mirror(InstanceState& s, const FGInstance&) {
  int state = 0;
  g_Camera.CameraGetMirror(s.camera_handle, Direction, &state);
  return Text(EnumTextOf(kEnableStates, state != 0 ? 1 : 0));
}

// Frame counts above the list's last entry read as that entry.
Answer Noise3D(InstanceState& s, const FGInstance&) {
  int on = 0;
  int frames = 0;
  g_Camera.CameraGetDenoise3DParams(s.camera_handle, &on, &frames, nullptr, nullptr);
  if (on == 0 || frames < 2) return Text(EnumTextOf(g_Noise3DList, 0));
  return Text(EnumTextOf(g_Noise3DList, frames < kNoise3DMaxFrames ? frames : kNoise3DMaxFrames));
}

// Region reads refresh the stored record, which the next region set starts from.
const CameraResolution& RefreshedResolution(InstanceState& s) {
  g_Camera.CameraGetImageResolution(s.camera_handle, &s.resolution);
  return s.resolution;
}

template <auto Field>
Answer ResolutionField(InstanceState& s, const FGInstance&) {
  return Integer(RefreshedResolution(s).*Field);
}

Answer ResolutionMode(InstanceState& s, const FGInstance&) {
  return Text(EnumTextOf(kResolutionModes, BinningCodeOf(RefreshedResolution(s))));
}

// The software-zoom size when both its sides are set, else the output size.
template <auto Zoom, auto Output>
Answer RegionSide(InstanceState& s, const FGInstance&) {
  const CameraResolution& r = RefreshedResolution(s);
  const bool zoomed = r.zoom_width > 0 && r.zoom_height > 0;
  return Integer(zoomed ? r.*Zoom : r.*Output);
}

template <int Channel>
Answer ChannelGain(InstanceState& s, const FGInstance&) {
  int gains[3] = {0, 0, 0};
  g_Camera.CameraGetGain(s.camera_handle, &gains[0], &gains[1], &gains[2]);
  return Real(gains[Channel] / 100.0);
}

// Units times the step in single precision, as the camera computes its gain factor.
Answer AnalogGain(InstanceState& s, const FGInstance&) {
  int units = 0;
  g_Camera.CameraGetAnalogGain(s.camera_handle, &units);
  const float factor = static_cast<float>(units) * s.capability.analog_gain_step;
  return Real(static_cast<double>(factor));
}

// Three or four channels are colour (the grab turns a 4 into 3); any other count is gray.
Answer ColorSpace(InstanceState&, const FGInstance& fginst) {
  const int32_t channels = fginst.num_channels == 3 || fginst.num_channels == 4 ? 3 : 1;
  return Text(EnumTextOf(kColorSpaces, channels));
}

template <int Input>
Answer InputState(InstanceState& s, const FGInstance&) {
  uint32_t state = 0;
  g_Camera.CameraGetIOState(s.camera_handle, Input, &state);
  return Integer(int64_t{state});
}

Answer GrabTimeout(InstanceState& s, const FGInstance&) {
  return Integer(s.grab_timeout_ms);
}

template <int Output>
Answer OutputState(InstanceState& s, const FGInstance&) {
  return Integer(s.output_states[Output]);
}

template <auto Field>
Answer KeptText(InstanceState& s, const FGInstance&) {
  return Text(s.*Field);
}

template <auto Field, int Output>
Answer KeptUnsigned(InstanceState& s, const FGInstance&) {
  return Integer(int64_t{(s.*Field)[Output]});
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

using T = CameraFunctionTable;
using R = CameraResolution;
constexpr Answer kNoFallback = Integer(0);
constexpr Source kKept = Source::kKept;
constexpr Source kCamera = Source::kCamera;
constexpr Source kColour = Source::kColourCamera;

// The readable parameters in dispatch order.
constexpr GetRow kGetRows[] = {
    {"grab_timeout", kKept, GrabTimeout, kNoFallback},
    {"shutter", kCamera, ExposureTime, Integer(10000)},
    {"contrast", kCamera, SignedValue<&T::CameraGetContrast>, Integer(100)},
    {"gamma", kCamera, SignedValue<&T::CameraGetGamma>, Integer(100)},
    {"exposure_mode", kCamera, SignedValue<&T::CameraGetAeState>, Integer(1)},
    {"auto_exposure_target", kCamera, SignedValue<&T::CameraGetAeTarget>, Integer(0)},
    {"frame_speed", kCamera, SignedValue<&T::CameraGetFrameSpeed>, Integer(0)},
    {"anti_flick", kCamera, AntiFlicker, Integer(0)},
    {"horizontal_mirror_enable", kCamera, Mirror<0>, Text("disable")},
    {"vertical_mirror_enable", kCamera, Mirror<1>, Text("disable")},
    {"sharpness", kCamera, SignedValue<&T::CameraGetSharpness>, Integer(0)},
    {"noise_reduction_2d", kCamera, NonZeroText<&T::CameraGetNoiseFilterState, kEnableStates>,
     Text("disable")},
    {"noise_reduction_3d", kCamera, Noise3D, Text("disable")},
    {"rotate", kCamera, ListedText<&T::CameraGetRotate, g_RotationList, kEmptyText>,
     Text("disable")},
    {"monochrome_enable", kCamera, NonZeroText<&T::CameraGetMonochrome, kEnableStates>,
     Text("disable")},
    {"inverse_enable", kCamera, NonZeroText<&T::CameraGetInverse, kEnableStates>, Text("disable")},
    {"resolution", kCamera, ResolutionField<&R::preset_index>, Integer(0)},
    {"resolution_mod", kCamera, ResolutionMode, Text("Unknown")},
    {"offsetX", kCamera, ResolutionField<&R::offset_x>, Integer(0)},
    {"offsetY", kCamera, ResolutionField<&R::offset_y>, Integer(0)},
    {"width", kCamera, RegionSide<&R::zoom_width, &R::output_width>, Integer(0)},
    {"height", kCamera, RegionSide<&R::zoom_height, &R::output_height>, Integer(0)},
    {"trigger_mode", kCamera, SignedValue<&T::CameraGetTriggerMode>, Integer(0)},
    {"trigger_level_jitter_time", kCamera, UnsignedValue<&T::CameraGetExtTrigJitterTime>,
     Integer(0)},
    {"trigger_delay_time", kCamera, UnsignedValue<&T::CameraGetTriggerDelayTime>, Integer(0)},
    {"trigger_shutter_mode", kCamera,
     NonZeroText<&T::CameraGetExtTrigShutterType, kTriggerShutterModes>, Text("STANDARD")},
    {"trigger_signal_type", kCamera,
     ListedText<&T::CameraGetExtTrigSignalType, kTriggerSignalTypes, kErrorText>,
     Text("LeadingEdge")},
    {"strobe_mode", kCamera, NonZeroText<&T::CameraGetStrobeMode, kStrobeModes>, Text("AUTO")},
    {"strobe_polarity", kCamera, NonZeroText<&T::CameraGetStrobePolarity, kStrobePolarities>,
     Text("LowLevel")},
    {"strobe_delay_time", kCamera, UnsignedValue<&T::CameraGetStrobeDelayTime>, Integer(0)},
    {"strobe_pulse_width", kCamera, UnsignedValue<&T::CameraGetStrobePulseWidth>, Integer(0)},
    {"color_temperature", kColour, SignedValue<&T::CameraGetPresetClrTemp>, Integer(0)},
    {"red_gain", kColour, ChannelGain<0>, Real(1.0)},
    {"green_gain", kColour, ChannelGain<1>, Real(1.0)},
    {"blue_gain", kColour, ChannelGain<2>, Real(1.0)},
    {"saturation", kColour, SignedValue<&T::CameraGetSaturation>, Integer(100)},
    {"gain", kCamera, AnalogGain, Real(1.0)},
    {"color_space", kKept, ColorSpace, kNoFallback},
    {"GPI0", kCamera, InputState<0>, Integer(0)},
    {"GPI1", kCamera, InputState<1>, Integer(0)},
    {"GPO0", kKept, OutputState<0>, kNoFallback},
    {"GPO1", kKept, OutputState<1>, kNoFallback},
    {"GPO2", kKept, OutputState<2>, kNoFallback},
    {"GPO3", kKept, OutputState<3>, kNoFallback},
    {"In0Mod", kKept, KeptText<&InstanceState::input0_mode>, kNoFallback},
    {"Out0Mod", kKept, KeptText<&InstanceState::output0_mode>, kNoFallback},
    {"Out1Mod", kKept, KeptText<&InstanceState::output1_mode>, kNoFallback},
    {"PWMOut0Cycle", kKept, KeptUnsigned<&InstanceState::pwm_period, 0>, kNoFallback},
    {"PWMOut0Duty", kKept, KeptUnsigned<&InstanceState::pwm_duty, 0>, kNoFallback},
    {"PWMOut1Cycle", kKept, KeptUnsigned<&InstanceState::pwm_period, 1>, kNoFallback},
    {"PWMOut1Duty", kKept, KeptUnsigned<&InstanceState::pwm_duty, 1>, kNoFallback},
    {"serial_number", kKept, SerialNumber, kNoFallback},
};
static_assert(std::size(kGetRows) == 52);

bool AnswersFallback(const GetRow& row, const InstanceState& s) {
  switch (row.source) {
    case Source::kKept:
      return false;
    case Source::kCamera:
      return s.camera_handle == 0;
    case Source::kColourCamera:
      return s.camera_handle == 0 || s.capability.is_monochrome != 0;
  }
  return false;
}

// Catalogue queries by suffix, tried in this order; the suffix compares letter case.
Herror AnswerDescription(const char* query, Hcpar* cells, int32_t*) {
  return GetParamDescription(query, cells);
}
struct CatalogueQuery {
  const char* suffix;
  Herror (*answer)(const char* query, Hcpar* cells, int32_t* count);
};
constexpr CatalogueQuery kCatalogueQueries[] = {
    {"_range", GetParamRange},
    {"_values", GetParamValues},
    {"_description", AnswerDescription},
};

bool EndsWith(const char* text, const char* suffix) {
  const size_t length = std::strlen(text);
  const size_t suffix_length = std::strlen(suffix);
  return length >= suffix_length &&
         std::memcmp(text + length - suffix_length, suffix, suffix_length) == 0;
}

}  // namespace

Herror FGGetParam(Hproc_handle /*proc_id*/, FGInstance* fginst, char* param, Hcpar* value,
                  HINT* num) {
  *num = 1;
  for (const GetRow& row : kGetRows) {
    if (!EqualsIgnoringCase(row.name, param)) continue;
    InstanceState& s = *StateOf(fginst);
    Put(*value, AnswersFallback(row, s) ? row.fallback : row.read(s, *fginst));
    return H_MSG_OK;
  }
  if (param == nullptr) return H_ERR_FGPARAM;
  for (const CatalogueQuery& query : kCatalogueQueries) {
    if (EndsWith(param, query.suffix)) return query.answer(param, value, num);
  }
  return H_ERR_FGPARAM;
}
