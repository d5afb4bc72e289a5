// Open and close cycles, and the host memory they leave behind.
#include <algorithm>

#include "tools/ksacq/check/checks.h"

namespace ksacq::check {

CheckResult CheckOpenClose(CheckContext& context) {
  // Memory already held before the first cycle belongs to others, so every cycle is measured
  // against this mark.
  const int64_t before = HostBytesOutstanding();
  double slowest_ms = 0.0;
  for (int64_t cycle = 1; cycle <= context.cycles(); ++cycle) {
    const auto start = Clock::now();
    std::string problem;
    std::unique_ptr<kshost::Instance> camera = context.Open(&problem);
    if (!camera) return Fail("cycle " + std::to_string(cycle) + ": " + problem);
    // Closed by hand, not left to the destructor, so that the result can be checked and the close
    // counts in the cycle's time.
    const kshost::Result closed = camera->Close();
    if (!closed.ok())
      return Fail("cycle " + std::to_string(cycle) + ": close " + StatusText(closed));
    slowest_ms = std::max(slowest_ms, Milliseconds(Clock::now() - start));
    // The mark never moves, so a leak is reported in the cycle where it first shows, before later
    // cycles add to it.
    const int64_t left = HostBytesOutstanding() - before;
    if (left != 0) {
      return Fail("cycle " + std::to_string(cycle) + ": " + std::to_string(left) +
                  " host bytes outstanding after the close");
    }
  }
  return Pass(std::to_string(context.cycles()) +
              " cycles, 0 host bytes outstanding after each, "
              "slowest " +
              TextNumber(slowest_ms, Measure::kMilliseconds) + " ms");
}

}  // namespace ksacq::check
