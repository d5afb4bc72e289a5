/*
 * Walks the check table once and turns each outcome into a count, a text line and a JSON object,
 * then reports the totals. A failed check does not end the run. The one dependency between checks
 * is the camera list: unless it passes, later entries that need a camera are skipped without being
 * called.
 */
#include "tools/ksacq/check/check_runner.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "tools/ksacq/check/checks.h"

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

}  // namespace

CheckSummary RunChecks(CheckContext& context, const Reporter& reporter) {
  CheckSummary summary;
  bool camera_listed = true;
  const auto start = Clock::now();
  for (const CheckEntry& entry : CheckTable()) {
    const auto began = Clock::now();
    CheckResult result;
    if (!camera_listed && NeedsCamera(entry)) {
      result = Skip("no camera to check (see camera-list)");
    } else {
      try {
        // An exception derived from std::exception becomes this check's failure, and the checks
        // after it still run.
        result = entry.run(context);
      } catch (const std::exception& failure) {
        result = Fail(std::string("the check stopped: ") + failure.what());
      }
    }
    // A skipped camera list counts like a failed one here. Only entries further down the table are
    // affected.
    if (entry.run == CheckCameraList && result.outcome != Outcome::kPass) camera_listed = false;
    const double ms = Milliseconds(Clock::now() - began);
    // The conditional picks one of three int members as an lvalue, so the increment lands in the
    // summary itself.
    ++(result.outcome == Outcome::kPass   ? summary.passed
       : result.outcome == Outcome::kFail ? summary.failed
                                          : summary.skipped);
    char name[24];
    // Pads names to 18 columns so the details line up; a name over 23 characters would be cut.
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
  const double seconds = Milliseconds(Clock::now() - start) / 1000.0;
  reporter.Text("check: " + std::to_string(summary.passed) + " passed, " +
                std::to_string(summary.failed) + " failed, " + std::to_string(summary.skipped) +
                " skipped on " + context.device() + " in " +
                TextNumber(seconds, Measure::kSeconds) + " s");
  reporter.Json({{"step", "check"},
                 {"device", context.device()},
                 {"passed", summary.passed},
                 {"failed", summary.failed},
                 {"skipped", summary.skipped},
                 {"seconds", JsonNumber(seconds, Measure::kSeconds)}});
  return summary;
}

}  // namespace ksacq::check
