// HFgGetDefaults: the interface record's open defaults as a value list the runtime owns.
#include <mutex>
#include <vector>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/runtime_internal.h"

namespace kshost {
namespace {

char kFalseText[] = "false";
char kTrueText[] = "true";

struct DefaultsState {
  std::mutex mutex;
  std::vector<Hcpar> list;  // the last list handed out; replaced by the next call
};

DefaultsState& State() {
  // Never destroyed, so that the services answer until the process ends.
  static DefaultsState& state = *new DefaultsState;
  return state;
}

Hcpar IntegerCell(int64_t value) {
  Hcpar cell{};
  cell.par.l = value;
  cell.type = LONG_PAR;
  return cell;
}

Hcpar FloatCell(double value) {
  Hcpar cell{};
  cell.par.d = value;
  cell.type = DOUBLE_PAR;
  return cell;
}

Hcpar TextCell(char* text) {
  Hcpar cell{};
  cell.par.s = text;
  cell.type = STRING_PAR;
  return cell;
}

// In the order of the record's default members.
std::vector<Hcpar> DefaultsOf(FGClass& record) {
  return {
      IntegerCell(record.horizontal_resolution),
      IntegerCell(record.vertical_resolution),
      IntegerCell(record.image_width),
      IntegerCell(record.image_height),
      IntegerCell(record.start_row),
      IntegerCell(record.start_col),
      IntegerCell(record.field),
      IntegerCell(record.bits_per_channel),
      TextCell(record.color_space),
      FloatCell(record.gain),
      TextCell(record.external_trigger ? kTrueText : kFalseText),
      TextCell(record.camera_type),
      TextCell(record.device),
      IntegerCell(record.port),
      IntegerCell(record.line_in),
  };
}

}  // namespace

namespace internal {

void ResetOpenDefaults() {
  DefaultsState& state = State();
  std::lock_guard lock(state.mutex);
  state.list.clear();
  state.list.shrink_to_fit();
}

}  // namespace internal
}  // namespace kshost

Herror HFgGetDefaults(Hproc_handle /*proc_id*/, FGClass* fg_class, Hcpar** values,
                      HINT* num_values) {
  if (fg_class == nullptr || values == nullptr || num_values == nullptr) {
    return kshost::kHostInvalidArgument;
  }
  kshost::DefaultsState& state = kshost::State();
  std::lock_guard lock(state.mutex);
  state.list = kshost::DefaultsOf(*fg_class);
  *values = state.list.data();
  *num_values = static_cast<int32_t>(state.list.size());
  return H_MSG_OK;
}
