// What the get operation answers for a parameter: one reader per parameter (or one template per
// family) in the names the rows use, and the answer a reader gives.
#pragma once

#include <cstdint>

#include "acq/instance_state.h"
#include "acq/params/value_texts.h"
#include "camlib/camera_table.h"
#include "host/host_types.h"

// One answer cell's contents.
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

using Reader = Answer (*)(InstanceState& s, const FGInstance& fginst);

namespace reading {

// Camera library values land in variables that start at 0, so a refused read answers 0.
template <auto Getter>
Answer SignedValue(InstanceState& s, const FGInstance&) {
  int value = 0;
  (g_Camera.*Getter)(CameraHandleOf(s), &value);
  return Integer(value);
}

template <auto Getter>
Answer UnsignedValue(InstanceState& s, const FGInstance&) {
  uint32_t value = 0;
  (g_Camera.*Getter)(CameraHandleOf(s), &value);
  return Integer(int64_t{value});
}

// Two-state values: any non-zero number reads as the list's text for 1.
template <auto Getter, const auto& list>
Answer NonZeroText(InstanceState& s, const FGInstance&) {
  int value = 0;
  (g_Camera.*Getter)(CameraHandleOf(s), &value);
  return Text(EnumTextOf(list, value != 0 ? 1 : 0));
}

template <auto Getter, const auto& list, const auto& unlisted>
Answer ListedText(InstanceState& s, const FGInstance&) {
  int value = 0;
  (g_Camera.*Getter)(CameraHandleOf(s), &value);
  const char* text = EnumTextOf(list, value);
  return Text(text != nullptr ? text : unlisted);
}

inline constexpr char kEmptyText[] = "";
inline constexpr char kErrorText[] = "error";

Answer ExposureTime(InstanceState& s, const FGInstance&);
Answer AntiFlicker(InstanceState& s, const FGInstance&);
Answer Noise3D(InstanceState& s, const FGInstance&);
Answer ResolutionMode(InstanceState& s, const FGInstance&);
Answer AnalogGain(InstanceState& s, const FGInstance&);
Answer ColorSpace(InstanceState& s, const FGInstance& fginst);
Answer GrabTimeout(InstanceState& s, const FGInstance&);
Answer SerialNumber(InstanceState& s, const FGInstance&);

template <int Direction>
Answer Mirror(InstanceState& s, const FGInstance&) {
  int state = 0;
  g_Camera.CameraGetMirror(CameraHandleOf(s), Direction, &state);
  return Text(EnumTextOf(kEnableStates, state != 0 ? 1 : 0));
}

// Region reads refresh the stored record, which the next region set starts from.
const CameraResolution& RefreshedResolution(InstanceState& s);

template <auto Field>
Answer ResolutionField(InstanceState& s, const FGInstance&) {
  return Integer(RefreshedResolution(s).*Field);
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
  g_Camera.CameraGetGain(CameraHandleOf(s), &gains[0], &gains[1], &gains[2]);
  return Real(gains[Channel] / 100.0);
}

template <int Input>
Answer InputState(InstanceState& s, const FGInstance&) {
  uint32_t state = 0;
  g_Camera.CameraGetIOState(CameraHandleOf(s), Input, &state);
  return Integer(int64_t{state});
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

}  // namespace reading
