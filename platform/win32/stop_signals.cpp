// The stop signals through the C runtime's signal(), the handler's output through _write. The
// runtime puts the default back before it calls a handler, so a second Ctrl-C ends the process.
#include "platform/stop_signals.h"

#include <io.h>

namespace platform {
namespace {

constexpr size_t kCount = sizeof kStopSignals / sizeof kStopSignals[0];
using Previous = void (*)(int);
Previous previous[kCount];

}  // namespace

void InstallStopSignalHandler(StopSignalHandler handler) {
  for (size_t i = 0; i < kCount; ++i) {
    previous[i] = std::signal(kStopSignals[i], handler);
    if (previous[i] == SIG_ERR) previous[i] = SIG_DFL;
    if (previous[i] == SIG_IGN) std::signal(kStopSignals[i], SIG_IGN);
  }
}

void RestoreStopSignalHandlers() {
  for (size_t i = 0; i < kCount; ++i) std::signal(kStopSignals[i], previous[i]);
}

void WriteToStderrFromSignalHandler(const char* text, size_t size) {
  (void)_write(2, text, static_cast<unsigned>(size));
}

}  // namespace platform
