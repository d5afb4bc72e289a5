// What the set operation does with a value it has read and checked: one action per parameter
// (or one template per family), in the names the rows use.
#pragma once

#include <cstdint>

#include "acq/instance_state.h"
#include "acq/params/value_texts.h"
#include "acq/region.h"
#include "acq/text.h"
#include "camlib/camera_table.h"
#include "host/host_types.h"

// How the set operation reads the first value cell.
enum class ReadKind : uint8_t {
  kIgnored,
  kInt32,  // the low 32 bits of the integer, sign-extended
  kInt64,
  kFloat,
  kText,
};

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

using SetAction = Herror (*)(SetContext& c);

namespace setting {

inline int32_t Low32(int64_t value) {
  return static_cast<int32_t>(value);
}

// A double that truncates toward zero into a 32-bit integer; false when it is not finite or
// leaves the range.
bool TruncatesToInt32(double value, int32_t* result);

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

Herror StoreGrabTimeout(SetContext& c);
Herror Play(SetContext& c);
Herror SoftTrigger(SetContext& c);
Herror Pause(SetContext& c);
Herror ShowSettings(SetContext& c);
Herror ExposureTime(SetContext& c);
Herror AntiFlicker(SetContext& c);
Herror Noise3D(SetContext& c);
Herror Resolution(SetContext& c);
Herror ResolutionMode(SetContext& c);
Herror ColorTemperature(SetContext& c);
Herror AnalogGain(SetContext& c);
Herror BitsPerChannel(SetContext& c);
Herror ColorSpace(SetContext& c);
Herror InputLineMode(SetContext& c);

template <int Direction>
Herror Mirror(SetContext& c) {
  g_Camera.CameraSetMirror(c.handle, Direction, c.value.listed->number);
  return H_MSG_OK;
}

// Sends the stored resolution record as the custom region.
Herror SendStoredRegion(SetContext& c);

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

// Line modes keep the text as the caller spelled it.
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
  // The grab writes the image size meanwhile in another thread.
  if (value > int64_t{LoadShared(c.fginst.*Limit)} - int64_t{LoadShared(c.fginst.*Other)}) {
    return H_ERR_FGPARV;
  }
  StoreShared(c.fginst.*Field, Low32(value));
  return H_MSG_OK;
}

}  // namespace setting
