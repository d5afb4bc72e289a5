// The signals that ask a program to stop, SIGINT (Ctrl-C) and SIGTERM: one handler for both,
// the handlers there before put back, and the one output a handler may make.
#pragma once

#include <csignal>
#include <cstddef>

namespace platform {

inline constexpr int kStopSignals[] = {SIGINT, SIGTERM};

extern "C" typedef void (*StopSignalHandler)(int signal);

// Makes `handler` catch the stop signals, except one this process ignores (a run in the
// background of a script), which stays ignored. The system's default comes back as the handler
// is called, so that a second signal ends the process. On POSIX, calls under way when the signal
// comes go on (a write, a wait); on Windows, Ctrl-C calls the handler on a thread of its own.
void InstallStopSignalHandler(StopSignalHandler handler);
// Puts back the handlers that InstallStopSignalHandler found.
void RestoreStopSignalHandlers();

// Writes to the standard error as a signal handler may: no buffer, no allocation, no lock.
// What fails to be written is lost.
void WriteToStderrFromSignalHandler(const char* text, size_t size);

}  // namespace platform
