/*
 * Keeps the first stop signal in one atomic for the whole process, written by the handler and
 * polled through StopSignal(); nothing here sets it back to 0.
 */
#include "tools/ksacq/steps/stop_signal.h"

#include <atomic>
#include <csignal>

#include "platform/stop_signals.h"

namespace ksacq {
namespace {

constexpr char kStopping[] = "ksacq: stopping; a second signal ends ksacq at once\n";

std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int signal) {
  int none = 0;
  // Swaps in the number only while it is 0, so a later signal neither replaces it nor writes the
  // line again.
  if (!requested.compare_exchange_strong(none, signal)) return;
  platform::WriteToStderrFromSignalHandler(kStopping, sizeof kStopping - 1);
}

}  // namespace

StopOnSignal::StopOnSignal() {
  platform::InstallStopSignalHandler(OnStopSignal);
}

StopOnSignal::~StopOnSignal() {
  platform::RestoreStopSignalHandlers();
}

int StopSignal() {
  return requested.load();
}

const char* StopSignalName(int signal) {
  return signal == SIGTERM ? "SIGTERM" : "SIGINT";
}

}  // namespace ksacq
