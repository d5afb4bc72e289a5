// The stop signals through sigaction, the handler's output through write(2).
#include "platform/stop_signals.h"

#include <signal.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr size_t kCount = sizeof kStopSignals / sizeof kStopSignals[0];
// Filled by InstallStopSignalHandler and read by RestoreStopSignalHandlers, which must therefore
// run after it.
struct sigaction previous[kCount];

}  // namespace

void InstallStopSignalHandler(StopSignalHandler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // The handler runs once per signal; a second one meets the default action. Interrupted calls
  // that can be restarted are.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (size_t i = 0; i < kCount; ++i) {
    ::sigaction(kStopSignals[i], nullptr, &previous[i]);
    // A signal ignored on entry, as under nohup, stays ignored.
    if (previous[i].sa_handler != SIG_IGN) ::sigaction(kStopSignals[i], &action, nullptr);
  }
}

void RestoreStopSignalHandlers() {
  for (size_t i = 0; i < kCount; ++i) ::sigaction(kStopSignals[i], &previous[i], nullptr);
}

// write may be called in a signal handler; stdio may not.
void WriteToStderrFromSignalHandler(const char* text, size_t size) {
  (void)!::write(STDERR_FILENO, text, size);
}

}  // namespace platform
