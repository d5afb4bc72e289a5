// trigger [--software] [--rate HZ] [--stop]: the simulated camera's hardware trigger, or the
// interface's software trigger, once or at a rate while the steps after it run.
#include <cstdio>
#include <memory>

#include "tools/ksacq/report/failure_hints.h"
#include "tools/ksacq/steps/steps.h"

namespace ksacq {
namespace {

// %g drops trailing zeros, so 30.0 reads "30" and 2.5 reads "2.5", where std::to_string would give
// "30.000000".
std::string RateText(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", rate);
  return text;
}

}  // namespace

// --stop is settled before the camera is looked up, so it needs no open camera, and finding
// nothing to stop still counts as success.
bool RunTrigger(const TriggerStep& step, Session& session) {
  const Reporter& reporter = session.reporter();
  if (step.stop) {
    if (!session.StopTicker()) reporter.Text("trigger: no triggers at a rate were running");
    return true;
  }
  host::Instance* camera = session.Camera();
  if (camera == nullptr) return false;
  const char* what = step.software ? "software triggers" : "hardware triggers";
  // The ticker calls this on its own thread after RunTrigger has returned, so the lambdas capture
  // pointers by value and nothing from this stack frame. What they point to must outlive the
  // ticker.
  std::function<bool()> fire;
  if (step.software) {
    fire = [camera] { return camera->SetParam("software_trig", int64_t{1}).ok(); };
  } else {
    const SimulatorLink* simulator = session.Simulator("trigger");
    if (simulator == nullptr) return false;
    fire = [simulator] {
      std::string ignored;
      return simulator->FireHardwareTrigger(&ignored);
    };
  }
  if (step.rate > 0.0) {
    // At --rate 20 the ticker fires at 0, 50, 100 ms and so on from its start. The status reported
    // below covers only the start; later failures end up in the ticker's failed count.
    session.StartTicker(std::make_unique<TriggerTicker>(what, step.rate, std::move(fire)));
    reporter.Text(std::string("trigger: ") + what + " at " + RateText(step.rate) +
                  " per second, until `trigger --stop` or the end");
    reporter.Json({{"step", "trigger"},
                   {"status", H_MSG_OK},
                   {"kind", step.software ? "software" : "hardware"},
                   {"rate", step.rate}});
    return true;
  }
  // A single trigger doesn't go through `fire`, whose bool would lose the status or error text
  // that the failure report needs.
  if (step.software) {
    const host::Result result = camera->SetParam("software_trig", int64_t{1});
    if (!result.ok()) {
      reporter.Failure("trigger", "trigger --software", result,
                       FixFor(Operation::kSet, result.status, "software_trig"));
      return false;
    }
  } else {
    std::string error;
    if (!session.Simulator("trigger")->FireHardwareTrigger(&error)) {
      reporter.Problem("trigger", "trigger", error, "open a simulated camera before `trigger`");
      return false;
    }
  }
  reporter.Text(std::string("trigger: one ") + (step.software ? "software" : "hardware") +
                " trigger sent");
  // Rate 0 marks a single trigger; a ticker's line carries its rate, which is above 0.
  reporter.Json({{"step", "trigger"},
                 {"status", H_MSG_OK},
                 {"kind", step.software ? "software" : "hardware"},
                 {"rate", 0}});
  return true;
}

}  // namespace ksacq
