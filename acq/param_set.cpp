// Setting parameters: the dispatch over the rows, how a row reads the value cell, and the checks
// every row makes in the same order; the actions are in params/set_actions.
#include <cmath>
#include <cstdint>
#include <limits>

#include "acq/hAcqKestrolane.h"
#include "acq/params/dispatch.h"
#include "acq/text.h"

namespace {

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

}  // namespace

Herror FGSetParam(Hproc_handle /*proc_id*/, FGInstance* fginst, char* param, Hcpar* value,
                  HINT num) {
  for (const ParamRow* row : kSetDispatch) {
    const SetPart& set = row->set;
    if (!EqualsIgnoringCase(row->name, param)) continue;
    InstanceState& s = *StateOf(fginst);
    // No value cell to read: a value not accepted, before even its type tag is looked at.
    const bool takes_value = set.read != ReadKind::kIgnored || set.required_tag != 0;
    if (takes_value && (value == nullptr || num < 1)) return H_ERR_FGPARV;
    if (set.required_tag != 0 && value->type != set.required_tag) return H_ERR_FGPART;
    const CameraHandle handle = CameraHandleOf(s);
    if (!HasWhatItNeeds(set.needs, s, handle)) return H_MSG_OK;
    SetContext c{s, *fginst, handle, {}};
    if (takes_value) {
      if (const Herror read = ReadValue(*value, set.read, &c.value); read != H_MSG_OK) return read;
    }
    if (!set.accepted.empty()) {
      c.value.listed = FindEnumText(set.accepted, c.value.text);
      if (c.value.listed == nullptr) return H_ERR_FGPARV;
    }
    return set.apply(c);
  }
  return H_ERR_FGPARAM;
}
