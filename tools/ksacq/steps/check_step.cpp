// check [--quick] [--device D] [--cycles N]: the conformance run of tools/ksacq/check on
// the interface and the camera library the registry names, through the host's operations only.
#include "tools/ksacq/check/check_runner.h"
#include "tools/ksacq/steps/steps.h"

namespace ksacq {

bool RunCheck(const CheckStep& step, Session& session) {
  host::Interface* iface = session.Interface();
  if (iface == nullptr) return false;
  host::OpenArguments arguments = session.invocation().open;
  if (!step.device.empty()) arguments.device = step.device;
  const Reporter& reporter = session.reporter();
  check::CheckContext context(*iface, arguments, {step.quick, step.cycles});
  const check::CheckSummary summary = check::RunChecks(context, reporter);
  return summary.failed == 0;
}

}  // namespace ksacq
