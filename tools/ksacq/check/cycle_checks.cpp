// Start, stop, pause and play in cycles, and a close while a grab is started but not collected.
#include "tools/ksacq/check/checks.h"

namespace ksacq::check {
namespace {

// Shared wording for the loops below: a failed start in the third pass reads "cycle 3: start"
// followed by the status text.
std::string Cycle(int64_t cycle, const std::string& what, const host::Result& result) {
  return "cycle " + std::to_string(cycle) + ": " + what + " " + StatusText(result);
}

}  // namespace

CheckResult CheckStartStop(CheckContext& context) {
  std::string problem;
  std::unique_ptr<host::Instance> camera = context.Open(&problem);
  if (!camera) return Fail(problem);
  // Unbalanced on purpose: a start is never stopped but by the synchronous grab after it.
  for (int64_t cycle = 1; cycle <= context.cycles(); ++cycle) {
    // Each step returns at the first failure, so the cycle number in the message is that of the
    // pass that broke. The instance is then released by its unique_ptr.
    if (const auto r = camera->GrabStart(-1.0); !r.ok()) return Fail(Cycle(cycle, "start", r));
    if (const auto r = camera->GrabAsync(-1.0); !r.ok()) {
      return Fail(Cycle(cycle, "asynchronous grab", r));
    }
    if (const auto r = camera->Grab(); !r.ok()) return Fail(Cycle(cycle, "synchronous grab", r));
  }
  return Pass(std::to_string(context.cycles()) +
              " cycles of start, asynchronous grab, synchronous grab");
}

CheckResult CheckPausePlay(CheckContext& context) {
  std::string problem;
  std::unique_ptr<host::Instance> camera = context.Open(&problem);
  if (!camera) return Fail(problem);
  for (int64_t cycle = 1; cycle <= context.cycles(); ++cycle) {
    // The pause is always followed by a play within the same pass, so the grab that ends the pass
    // shows whether frames flow again after the pause.
    if (const auto r = camera->SetParam("camera_pause", int64_t{1}); !r.ok()) {
      return Fail(Cycle(cycle, "camera_pause", r));
    }
    if (const auto r = camera->SetParam("camera_play", int64_t{1}); !r.ok()) {
      return Fail(Cycle(cycle, "camera_play", r));
    }
    if (const auto r = camera->Grab(); !r.ok()) return Fail(Cycle(cycle, "grab after play", r));
  }
  return Pass(std::to_string(context.cycles()) + " cycles of pause, play, grab");
}

CheckResult CheckCloseUncollected(CheckContext& context) {
  // Read before the first open, as this is the level the close has to return to. It is empty when
  // the host's memory cannot be measured; the check then still runs, but judges only the close and
  // the reopen.
  const std::optional<int64_t> before = HostBytesOutstanding(context.iface());
  std::string problem;
  {
    // The inner block ends this instance's lifetime before the camera is opened again below; two
    // instances must not hold the device at once.
    std::unique_ptr<host::Instance> camera = context.Open(&problem);
    if (!camera) return Fail(problem);
    if (const auto r = camera->GrabStart(-1.0); !r.ok()) return Fail("start " + StatusText(r));
    const auto start = Clock::now();
    // The grab started above is still uncollected here, which is the case under test. Close is
    // called explicitly because its status and duration are needed, and a destructor could hand
    // back neither.
    if (const auto r = camera->Close(); !r.ok()) return Fail("close " + StatusText(r));
    const double close_ms = Milliseconds(Clock::now() - start);
    if (before) {
      // Any difference counts, not just growth: 5000 bytes before and 5600 after fail with 600
      // left.
      const int64_t left = HostBytesOutstanding(context.iface()).value_or(*before) - *before;
      if (left != 0) return Fail(std::to_string(left) + " host bytes outstanding after the close");
    }
    // From here on the string carries the text of the pass, no longer an error. The last line
    // relies on a successful Open leaving it as it is.
    problem = "close in " + TextNumber(close_ms, Measure::kMilliseconds) + " ms" +
              (before ? ", 0 host bytes outstanding" : " (host memory not measured)");
  }
  std::unique_ptr<host::Instance> again = context.Open(&problem);
  if (!again) return Fail("reopen: " + problem);
  if (const auto r = again->Grab(); !r.ok()) return Fail("grab after the reopen " + StatusText(r));
  return Pass(problem + ", reopened and grabbed");
}

}  // namespace ksacq::check
