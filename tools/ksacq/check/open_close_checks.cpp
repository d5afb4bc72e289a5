// Open and close cycles, and the host memory they leave behind.
#include <algorithm>

#include "tools/ksacq/check/checks.h"

namespace ksacq::check {

CheckResult CheckOpenClose(CheckContext& context) {
  // Taken once, ahead of the first open, and every cycle is compared with it, not with the cycle
  // before.
  const std::optional<int64_t> before = HostBytesOutstanding(context.iface());
  double slowest_ms = 0.0;
  for (int64_t cycle = 1; cycle <= context.cycles(); ++cycle) {
    const auto start = Clock::now();
    std::string problem;
    std::unique_ptr<host::Instance> camera = context.Open(&problem);
    if (!camera) return Fail("cycle " + std::to_string(cycle) + ": " + problem);
    // Closed explicitly, so that a failing close is reported with its status.
    const host::Result closed = camera->Close();
    if (!closed.ok())
      return Fail("cycle " + std::to_string(cycle) + ": close " + StatusText(closed));
    // The time spans open and close together. It is taken before the memory is read, so that query
    // does not count towards it.
    slowest_ms = std::max(slowest_ms, Milliseconds(Clock::now() - start));
    // Without a starting level the remaining cycles still run, since a failing open or close is
    // worth reporting; the verdict is then a skip, not a pass.
    if (!before) continue;
    // With 2000 bytes at the start and 2300 after a close, 300 are reported for that cycle.
    const int64_t left = HostBytesOutstanding(context.iface()).value_or(*before) - *before;
    if (left != 0) {
      return Fail("cycle " + std::to_string(cycle) + ": " + std::to_string(left) +
                  " host bytes outstanding after the close");
    }
  }
  if (!before) {
    // The cycles ran, but what the check is for cannot be seen.
    return Skip(std::to_string(context.cycles()) + " cycles passed, slowest " +
                TextNumber(slowest_ms, Measure::kMilliseconds) +
                " ms; host memory not measured: " + NoMemoryAccounting(context.iface()));
  }
  return Pass(std::to_string(context.cycles()) +
              " cycles, 0 host bytes outstanding after each, "
              "slowest " +
              TextNumber(slowest_ms, Measure::kMilliseconds) + " ms");
}

}  // namespace ksacq::check
