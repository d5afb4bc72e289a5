#include "tools/ksacq/check/check_runner.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>

#include "host/info_queries.h"
#include "tools/ksacq/check/checks.h"
#include "tools/ksacq/steps/stop_signal.h"
#include "tools/ksacq/steps/stop_watcher.h"

namespace ksacq::check {
namespace {

const char* Word(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPass:
      return "PASS";
    case Outcome::kFail:
      return "FAIL";
    case Outcome::kSkip:
      return "SKIP";
  }
  return "?";
}

// A check needs the camera the camera list named; without it the rest cannot run.
bool NeedsCamera(const CheckEntry& entry) {
  // Compares the functions, not the printed names, so renaming an entry does not change what is
  // skipped.
  return entry.run != CheckRegisters && entry.run != CheckCameraList;
}

// Whether the interface's camera list still names the device; true when the list cannot be read
// (nothing is then said of the camera).
bool StillListed(CheckContext& context) {
  host::InfoAnswer answer;
  if (!host::Info(context.iface(), kQueryInfoBoards, &answer).ok()) return true;
  for (const host::Value& name : answer.values) {
    if (host::ValueText(name) == context.device()) return true;
  }
  return false;
}

}  // namespace

CheckSummary RunChecks(CheckContext& context, const Reporter& reporter) {
  CheckSummary summary;
  bool camera_listed = true;
  std::string camera_left;  // the check during which the camera left the list
  const auto start = Clock::now();
  const std::vector<CheckEntry>& table = CheckTable();
  size_t done = 0;
  const auto report_summary = [&](int signal) {
    const double seconds = Milliseconds(Clock::now() - start) / 1000.0;
    std::string line = "check: " + std::to_string(summary.passed) + " passed, " +
                       std::to_string(summary.failed) + " failed, " +
                       std::to_string(summary.skipped) + " skipped on " + context.device() +
                       " in " + TextNumber(seconds, Measure::kSeconds) + " s";
    if (signal != 0) {
      line += "; stopped by " + std::string(StopSignalName(signal)) + " after " +
              std::to_string(done) + " of " + std::to_string(table.size()) + " checks";
    }
    reporter.Text(line);
    nlohmann::ordered_json json = {{"step", "check"},
                                   {"device", context.device()},
                                   {"passed", summary.passed},
                                   {"failed", summary.failed},
                                   {"skipped", summary.skipped},
                                   {"seconds", JsonNumber(seconds, Measure::kSeconds)}};
    if (signal != 0) json["stopped_by"] = StopSignalName(signal);
    reporter.Json(json);
  };
  const StopOnSignal stop_on_signal;
  // A check may wait inside the host (for a frame, say) for as long as a grab timeout.
  StopWatcher watcher(kStopGrace, report_summary);
  std::unique_lock<std::mutex> held(watcher.state());
  for (const CheckEntry& entry : table) {
    if (StopSignal() != 0) break;
    const auto began = Clock::now();
    CheckResult result;
    if (!camera_listed && NeedsCamera(entry)) {
      result = Skip("no camera to check (see camera-list)");
    } else if (!camera_left.empty() && NeedsCamera(entry)) {
      result = Skip("the camera left the list (see " + camera_left + ")");
    } else {
      held.unlock();
      try {
        result = entry.run(context);
      } catch (const std::exception& failure) {
        result = Fail(std::string("the check stopped: ") + failure.what());
      }
      held.lock();
      // A check that the signal cut short says nothing of the camera.
      if (StopSignal() != 0) break;
    }
    if (entry.run == CheckCameraList && result.outcome != Outcome::kPass) camera_listed = false;
    // An unplugged camera fails every check after it for that one reason: said once, here.
    if (result.outcome == Outcome::kFail && NeedsCamera(entry) && camera_left.empty() &&
        camera_listed && !StillListed(context)) {
      camera_left = entry.name;
      result.detail += "; " + context.device() + " has left the camera list: the checks after " +
                       "this one that need it are skipped";
    }
    const double ms = Milliseconds(Clock::now() - began);
    ++(result.outcome == Outcome::kPass   ? summary.passed
       : result.outcome == Outcome::kFail ? summary.failed
                                          : summary.skipped);
    ++done;
    char name[24];
    std::snprintf(name, sizeof name, "%-18s", entry.name);
    reporter.Text(std::string(Word(result.outcome)) + "  " + name + " " + result.detail + " (" +
                  TextNumber(ms, Measure::kMilliseconds) + " ms)");
    reporter.Json({{"step", "check"},
                   {"check", entry.name},
                   {"what", entry.what},
                   {"outcome", Word(result.outcome)},
                   {"detail", result.detail},
                   {"ms", JsonNumber(ms, Measure::kMilliseconds)}});
  }
  watcher.EndingOnItsOwn();
  held.unlock();
  report_summary(StopSignal());
  return summary;
}

}  // namespace ksacq::check
