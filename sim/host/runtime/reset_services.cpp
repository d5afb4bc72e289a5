/*
 * Resets the runtime's services one after another; no lock spans the whole sequence, so other
 * threads can see it half done.
 */
#include "sim/host/runtime/fault_point.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/runtime_internal.h"

namespace kshost {

void ResetServices() {
  internal::ResetMemory();
  internal::ResetErrorServices();
  internal::ResetTracing();
  internal::ResetImages();
  internal::ResetGlobals();
  internal::ResetOpenDefaults();
  internal::ResetCpuCache();
  internal::ClearFaultFired();
}

}  // namespace kshost
