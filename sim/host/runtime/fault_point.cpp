#include "sim/host/runtime/fault_point.h"

#include <atomic>

#include "sim/host/runtime/host_control.h"

namespace kshost::internal {
namespace {

// One flag for all points: a sweep arms one point at a time and asks whether it was reached.
std::atomic<bool> g_fault_fired{false};

}  // namespace

void FaultPoint::Arm(int n) {
  calls_left_ = n > 0 ? n : 0;
  if (n > 0) g_fault_fired = false;
}

bool FaultPoint::Trip() {
  if (calls_left_ == 0) return false;
  if (--calls_left_ != 0) return false;
  g_fault_fired = true;
  return true;
}

bool AnyFaultFired() {
  return g_fault_fired;
}
void ClearFaultFired() {
  g_fault_fired = false;
}

}  // namespace kshost::internal

namespace kshost {

bool InjectedFaultFired() {
  return internal::AnyFaultFired();
}

}  // namespace kshost
