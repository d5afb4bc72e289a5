// The row type: everything the module knows of one parameter. What the catalogue answers (type,
// access, range or values, description), the value the module keeps for it from open on, how
// the set operation reads, checks and applies a value, and how the get operation answers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "acq/params/get_readers.h"
#include "acq/params/needs.h"
#include "acq/params/set_actions.h"
#include "acq/params/value_texts.h"
#include "acq/text.h"

enum class ParamType : uint8_t { kInteger, kFloat, kString };

// kHost: a host parameter the module accepts (and may describe) but does not list as its own.
enum class ParamAccess : uint8_t { kReadWrite, kReadOnly, kWriteOnly, kHost };

// The "_range" answer: minimum, maximum, step, default.
struct ParamRange {
  double minimum;
  double maximum;
  double step;
  double initial;
};

// When open stores a kept value: as it starts, or once the camera is open.
enum class KeptAt : uint8_t { kNever, kOpenStart, kOpenSuccess };

struct KeptPart;
using KeptStore = void (*)(InstanceState& s, const KeptPart& kept);

// A value the module keeps for the instance, and what open stores there.
struct KeptPart {
  KeptAt at = KeptAt::kNever;
  int64_t integer = 0;
  const char* text = nullptr;
  KeptStore store = nullptr;
};

// A kept integer (the grab timeout) may be read meanwhile by a get through the slot's earlier
// record, or by a grab.
template <auto Field>
void KeepInteger(InstanceState& s, const KeptPart& kept) {
  StoreShared(s.*Field, kept.integer);
}
template <auto Field, int Index>
void KeepElement(InstanceState& s, const KeptPart& kept) {
  (s.*Field)[Index] = static_cast<uint32_t>(kept.integer);
}
template <auto Field>
void KeepText(InstanceState& s, const KeptPart& kept) {
  CopyBounded(s.*Field, kept.text);
}

// The set operation's part. Checks in the order: tag, what it needs, accepted texts, then the
// action (which makes the row's own checks first).
struct SetPart {
  int order = 0;  // place in the set operation's dispatch, from 1; 0: the set refuses the name
  ReadKind read = ReadKind::kIgnored;
  int32_t required_tag = 0;  // 0: the tag is not looked at
  Needs needs = Needs::kNothing;
  std::span<const EnumText> accepted = {};  // not empty: the text must be one of these
  SetAction apply = nullptr;
};

// The get operation's part: without what it needs, the fallback is answered.
struct GetPart {
  int order = 0;  // place in the get operation's dispatch, from 1; 0: the get refuses the name
  Needs needs = Needs::kNothing;
  Reader read = nullptr;
  Answer fallback = Integer(0);
};

struct ParamRow {
  const char* name;
  ParamType type;
  ParamAccess access;
  std::optional<ParamRange> range = std::nullopt;
  std::span<const EnumText> texts = {};    // "_values" answer when it lists texts
  std::span<const int64_t> integers = {};  // "_values" answer when it lists integers
  const char* description = nullptr;       // null: no "_description" answer
  int write_only_rank = 0;                 // place in the write-only list, from 1
  KeptPart kept = {};
  SetPart set = {};
  GetPart get = {};
};

// Short names for the rows.
namespace row {
constexpr ParamType kInt = ParamType::kInteger;
constexpr ParamType kFloat = ParamType::kFloat;
constexpr ParamType kText = ParamType::kString;
constexpr ParamAccess kRW = ParamAccess::kReadWrite;
constexpr ParamAccess kRO = ParamAccess::kReadOnly;
constexpr ParamAccess kWO = ParamAccess::kWriteOnly;
constexpr ParamAccess kHost = ParamAccess::kHost;
constexpr ReadKind kNone = ReadKind::kIgnored;
constexpr ReadKind kI32 = ReadKind::kInt32;
constexpr ReadKind kI64 = ReadKind::kInt64;
constexpr ReadKind kF = ReadKind::kFloat;
constexpr ReadKind kTxt = ReadKind::kText;
constexpr Needs kKept = Needs::kNothing;
constexpr Needs kCam = Needs::kCamera;
constexpr Needs kColour = Needs::kColourCamera;
using T = CameraFunctionTable;
using R = CameraResolution;
using S = InstanceState;
using I = FGInstance;
}  // namespace row
