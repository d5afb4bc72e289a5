#include "sim/host/runtime/host_control.h"
#include "tools/ksacq/steps/steps.h"
#include "tools/ksacq/view/view_step.h"

namespace ksacq {
namespace {

struct StepDispatch {
  Session& session;
  bool operator()(const ListStep& step) const { return RunList(step, session); }
  bool operator()(const InfoStep& step) const { return RunInfo(step, session); }
  bool operator()(const InterfaceStep& step) const { return RunInterface(step, session); }
  bool operator()(const ParamsStep& step) const { return RunParams(step, session); }
  bool operator()(const StartStep& step) const { return RunStart(step, session); }
  bool operator()(const SetStep& step) const { return RunSet(step, session); }
  bool operator()(const GetStep& step) const { return RunGet(step, session); }
  bool operator()(const GrabStep& step) const { return RunGrab(step, session); }
  bool operator()(const TriggerStep& step) const { return RunTrigger(step, session); }
  bool operator()(const SimStep& step) const { return RunSim(step, session); }
  bool operator()(const CheckStep& step) const { return RunCheck(step, session); }
  bool operator()(const TraceStep& step) const { return RunTrace(step, session); }
  bool operator()(const ReplayStep& step) const { return RunReplay(step, session); }
  bool operator()(const ViewStep& step) const { return RunView(step, session); }
};

}  // namespace

int RunSteps(const Invocation& invocation, const Reporter& reporter) {
  if (invocation.global.trace) {
    kshost::SetSpyProcCall(true);
    kshost::SetTracePrint(true);
  }
  Session session(invocation, reporter);
  bool ok = true;
  for (const Step& step : invocation.steps) {
    // A step that needs the simulated library says so before it opens a camera.
    if (NeedsSimulator(step) && session.Simulator(StepName(step)) == nullptr) {
      ok = false;
      break;
    }
    if (NeedsCamera(step) && session.Camera() == nullptr) {
      ok = false;
      break;
    }
    if (!std::visit(StepDispatch{session}, step)) {
      ok = false;
      break;
    }
  }
  const bool closed = session.Close();
  return ok && closed ? 0 : 1;
}

}  // namespace ksacq
