// Time bounds: a grab that gets no trigger answers within its timeout, and how long a
// software-triggered grab takes.
#include "tools/ksacq/check/checks.h"

namespace ksacq::check {
namespace {

// What the host allows a timed-out grab beyond its timeout.
constexpr double kTimeoutSlackMs = 50.0;
// Early by more than this, the grab did not wait for its timeout.
constexpr double kTimeoutEarlyMs = 5.0;

}  // namespace

CheckResult CheckGrabTimeout(CheckContext& context) {
  const int64_t timeout = context.options().quick ? 200 : 500;
  std::string problem;
  std::unique_ptr<host::Instance> camera = context.Open(&problem);
  if (!camera) return Fail(problem);
  if (const std::string set = WriteParam(*camera, "grab_timeout", timeout); !set.empty()) {
    return Fail("set grab_timeout: " + set);
  }
  // Hardware trigger with no trigger: nothing comes, synchronous or asynchronous.
  if (const std::string set = WriteParam(*camera, "trigger_mode", int64_t{2}); !set.empty()) {
    return Skip("set trigger_mode 2: " + set);
  }
  const std::optional<host::Value> mode = ReadParam(*camera, "trigger_mode");
  if (!mode || *mode != host::Value{int64_t{2}}) {
    return Skip("the camera keeps trigger_mode " + (mode ? host::ValueText(*mode) : "?") +
                " (no hardware trigger)");
  }
  std::string seen;
  for (const bool asynchronous : {false, true}) {
    const char* kind = asynchronous ? "asynchronous" : "synchronous";
    if (asynchronous) {
      if (const auto r = camera->GrabStart(-1.0); !r.ok()) return Fail("start " + StatusText(r));
    }
    const auto start = Clock::now();
    const host::Result result = asynchronous ? camera->GrabAsync(-1.0) : camera->Grab();
    const double ms = Milliseconds(Clock::now() - start);
    const std::string what =
        std::string(kind) + " " + TextNumber(ms, Measure::kMilliseconds) + " ms";
    if (result.ok()) return Fail(what + ": a frame came without a trigger");
    if (result.status != H_ERR_FGTIMEOUT) return Fail(what + ": " + StatusText(result));
    if (ms > static_cast<double>(timeout) + kTimeoutSlackMs) {
      return Fail(what + ", above the timeout of " + std::to_string(timeout) + " ms + 50");
    }
    if (ms < static_cast<double>(timeout) - kTimeoutEarlyMs) {
      return Fail(what + ", before the timeout of " + std::to_string(timeout) +
                  " ms: the grab did not wait");
    }
    seen += (seen.empty() ? "" : ", ") + what;
  }
  return Pass("5322 after " + seen + " (timeout " + std::to_string(timeout) + " ms)");
}

CheckResult CheckTriggerLatency(CheckContext& context) {
  const int count = context.options().quick ? 10 : 50;
  std::string problem;
  std::unique_ptr<host::Instance> camera = context.Open(&problem);
  if (!camera) return Fail(problem);
  if (const std::string set = WriteParam(*camera, "trigger_mode", int64_t{1}); !set.empty()) {
    return Skip("set trigger_mode 1: " + set);
  }
  // The first grab after the switch pays for the switch; it is not counted.
  if (const auto r = camera->Grab(); !r.ok()) return Fail("first grab " + StatusText(r));
  std::vector<double> samples;
  for (int i = 0; i < count; ++i) {
    double ms = 0.0;
    const host::Result result = TimedGrab(*camera, nullptr, &ms);
    if (!result.ok()) {
      return Fail("grab " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " +
                  StatusText(result));
    }
    samples.push_back(ms);
  }
  return Pass(std::to_string(count) + " grabs: median " +
              TextNumber(Quantile(samples, 0.5), Measure::kMilliseconds) + " ms, p99 " +
              TextNumber(Quantile(samples, 0.99), Measure::kMilliseconds) + " ms");
}

}  // namespace ksacq::check
