/*
 * Answers questions about parsed steps from their type and flags alone, without running them or
 * keeping any state. One function looks through the whole list; the others take a single step.
 */
#include "tools/ksacq/cli/invocation.h"

#include <type_traits>

namespace ksacq {

// Lists the exceptions: a step type not named here counts as needing a camera, so a new type that
// works without one must be added. The decay strips the const reference, without which no
// comparison would match.
bool NeedsCamera(const Step& step) {
  return std::visit(
      [](const auto& each) {
        using T = std::decay_t<decltype(each)>;
        // check opens and closes the camera itself, in cycles.
        return !(std::is_same_v<T, ListStep> || std::is_same_v<T, InfoStep> ||
                 std::is_same_v<T, InterfaceStep> || std::is_same_v<T, SimStep> ||
                 std::is_same_v<T, CheckStep> || std::is_same_v<T, TraceStep> ||
                 std::is_same_v<T, ReplayStep>);
      },
      step);
}

bool WritesFramesToStdout(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    // get_if yields null for a step of another type, so the flag is read only from grabs.
    const auto* grab = std::get_if<GrabStep>(&step);
    if (grab != nullptr && grab->to_stdout) return true;
  }
  return false;
}

bool NeedsSimulator(const Step& step) {
  if (std::holds_alternative<SimStep>(step)) return true;
  if (const auto* grab = std::get_if<GrabStep>(&step)) return grab->check_sequence;
  if (const auto* trigger = std::get_if<TriggerStep>(&step)) {
    // Only firing the hardware trigger needs the simulator: `trigger --stop` and a software
    // trigger both answer false.
    return !trigger->software && !trigger->stop;
  }
  return false;
}

// Namer has no catch-all on purpose of the visit: each type in Step needs its own overload, or
// this does not compile. The names are string literals, so the pointer stays valid.
const char* StepName(const Step& step) {
  struct Namer {
    const char* operator()(const ListStep&) const { return "list"; }
    const char* operator()(const InfoStep&) const { return "info"; }
    const char* operator()(const ParamsStep&) const { return "params"; }
    const char* operator()(const InterfaceStep&) const { return "interface"; }
    const char* operator()(const StartStep&) const { return "start"; }
    const char* operator()(const SetStep&) const { return "set"; }
    const char* operator()(const GetStep&) const { return "get"; }
    const char* operator()(const GrabStep&) const { return "grab"; }
    const char* operator()(const TriggerStep&) const { return "trigger"; }
    const char* operator()(const SimStep&) const { return "sim"; }
    const char* operator()(const CheckStep&) const { return "check"; }
    const char* operator()(const TraceStep&) const { return "trace"; }
    const char* operator()(const ReplayStep&) const { return "replay"; }
    const char* operator()(const ViewStep&) const { return "view"; }
    const char* operator()(const SettingsStep&) const { return "settings"; }
  };
  return std::visit(Namer{}, step);
}

}  // namespace ksacq
