#include "tools/ksacq/steps/stop_signal.h"

#include <csignal>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <atomic>

namespace ksacq {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};
constexpr char kStopping[] =
    "ksacq: stopping after the frames in hand; a second signal ends ksacq at once\n";

std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int signal) {
  int none = 0;
  if (!requested.compare_exchange_strong(none, signal)) return;
#if defined(_WIN32)
  (void)_write(2, kStopping, sizeof kStopping - 1);
#else
  (void)!::write(STDERR_FILENO, kStopping, sizeof kStopping - 1);
#endif
}

#if defined(_WIN32)
// The C runtime's handlers: Ctrl-C calls the handler on a thread of its own and puts the
// default back first, so that a second Ctrl-C ends the process.
using Previous = void (*)(int);
Previous previous[2];

void Install() {
  for (int i = 0; i < 2; ++i) {
    previous[i] = std::signal(kSignals[i], OnStopSignal);
    if (previous[i] == SIG_ERR) previous[i] = SIG_DFL;
    if (previous[i] == SIG_IGN) std::signal(kSignals[i], SIG_IGN);
  }
}

void Restore() {
  for (int i = 0; i < 2; ++i) std::signal(kSignals[i], previous[i]);
}
#else
struct sigaction previous[2];

void Install() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Calls under way go on (a write, a wait for a frame); the default comes back after the first.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int i = 0; i < 2; ++i) {
    ::sigaction(kSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
  }
}

void Restore() {
  for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
}
#endif

}  // namespace

StopOnSignal::StopOnSignal() {
  Install();
}

StopOnSignal::~StopOnSignal() {
  Restore();
}

int StopSignal() {
  return requested.load();
}

const char* StopSignalName(int signal) {
  return signal == SIGTERM ? "SIGTERM" : "SIGINT";
}

}  // namespace ksacq
