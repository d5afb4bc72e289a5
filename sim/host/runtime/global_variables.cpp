// HAccessGlVar over the host's table of global variables.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "host/host_services.h"
#include "sim/host/runtime/fault_point.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/runtime_internal.h"

namespace kshost {
namespace {

constexpr int32_t kGlobalCount = 256;

struct GlobalState {
  std::mutex mutex;
  std::array<int32_t, kGlobalCount> values{};
  internal::FaultPoint access_fault;

  GlobalState() { SetStartValues(); }
  void SetStartValues() {
    values.fill(0);
    values[HGInitNewImage] = 1;  // the host reuses image memory unless told otherwise
  }
};

GlobalState& State() {
  // Never destroyed, so that the services answer until the process ends.
  static GlobalState& state = *new GlobalState;
  return state;
}

bool IsVariable(int32_t variable) {
  return variable >= 0 && variable < kGlobalCount;
}

}  // namespace

int32_t GetGlobal(int32_t variable) {
  GlobalState& state = State();
  std::lock_guard lock(state.mutex);
  return IsVariable(variable) ? state.values[variable] : 0;
}

void SetGlobal(int32_t variable, int32_t value) {
  GlobalState& state = State();
  std::lock_guard lock(state.mutex);
  if (IsVariable(variable)) state.values[variable] = value;
}

void FailNthGlobalAccess(int n) {
  GlobalState& state = State();
  std::lock_guard lock(state.mutex);
  state.access_fault.Arm(n);
}

namespace internal {

void ResetGlobals() {
  GlobalState& state = State();
  std::lock_guard lock(state.mutex);
  state.SetStartValues();
  state.access_fault.Arm(0);
}

}  // namespace internal
}  // namespace kshost

Herror HAccessGlVar(Hproc_handle /*proc_id*/, HINT variable, HBYTE mode, void* target, double value,
                    char* /*text*/, Hkey /*key*/, INT4_8 index) {
  kshost::GlobalState& state = kshost::State();
  std::lock_guard lock(state.mutex);
  if (state.access_fault.Trip()) return kshost::kHostInjectedFault;
  // The table holds single values: an index other than 0 is a caller's mistake, such as an
  // index passed in 32 bits whose upper half the runtime then reads.
  if (!kshost::IsVariable(variable) || index != 0) return kshost::kHostInvalidArgument;
  switch (mode) {
    case GV_READ_INFO: {
      if (target == nullptr) return kshost::kHostInvalidArgument;
      // The widest form a value may take; a reader must have room for it.
      const INT4_8 read = state.values[variable];
      std::memcpy(target, &read, sizeof read);
      return H_MSG_OK;
    }
    case GV_WRITE_INFO: {
      // The variables are integers; a value that no integer can hold is refused, not wrapped.
      const double whole = std::trunc(value);
      if (!(whole >= INT32_MIN && whole <= INT32_MAX)) return kshost::kHostInvalidArgument;
      state.values[variable] = static_cast<int32_t>(whole);
      return H_MSG_OK;
    }
    default:
      return kshost::kHostInvalidArgument;
  }
}
