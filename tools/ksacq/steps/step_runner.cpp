/*
 * Runs the steps of a command line one after another on one Session and turns the outcome into an
 * exit status. For each step the loop first gets the simulator or camera the step needs, then lets
 * std::visit pick the matching Run function through StepDispatch. With --trace the host's call
 * trace is switched on before the first step, so that step's calls are traced too.
 */
#include "tools/ksacq/steps/steps.h"
#include "tools/ksacq/view/view_step.h"

namespace ksacq {
namespace {

// std::visit needs a call operator that takes each step type; without one for a new type the code
// does not compile. It holds the session by reference and is made afresh for each visit.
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
  bool operator()(const SettingsStep& step) const { return RunSettings(step, session); }
};

// --trace: the stand-in host prints each host call of the interface as it is made.
bool StartTrace(Session& session) {
  const host::CInterface* loaded = session.Host();
  if (loaded == nullptr) return false;
  const host::HostExtras& extras = loaded->extras();
  // Both entries must be present, since a host without them leaves nothing to switch on; the run
  // then ends with a message rather than going on untraced.
  if (extras.set_spy_proc_call == nullptr || extras.set_trace_print == nullptr) {
    session.reporter().Problem(
        "trace", "--trace",
        "the host " + loaded->files().c_library +
            " keeps no trace of the interface's calls (it has no " + host::kSetTracePrintName +
            ": a real host)",
        "run without --trace, or record the camera library's calls with the trace library "
        "(docs/trace.md)");
    return false;
  }
  extras.set_spy_proc_call(1);
  extras.set_trace_print(1);
  return true;
}

}  // namespace

int RunSteps(const Invocation& invocation, const Reporter& reporter) {
  Session session(invocation, reporter);
  if (invocation.global.trace && !StartTrace(session)) return 1;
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
  // Closed in a statement of its own: as the right side of ok && a failed step would skip the
  // close.
  const bool closed = session.Close();
  return ok && closed ? 0 : 1;
}

}  // namespace ksacq
