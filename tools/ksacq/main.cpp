// ksacq: the command-line front end of the host runtime.
#include <csignal>
#include <cstdio>
#include <exception>

#include "tools/ksacq/cli/command_line.h"
#include "tools/ksacq/steps/steps.h"
#include "tools/ksacq/steps/stop_signal.h"

int main(int argc, char** argv) {
  // A write beyond the file-size limit then fails with EFBIG, and the writer cleans up after
  // itself, instead of the process being killed in the middle of a file.
#if defined(SIGXFSZ)
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  try {
    ksacq::Invocation invocation;
    const ksacq::ParseOutcome outcome = ksacq::ParseCommandLine(argc, argv, &invocation);
    if (!outcome.run) return outcome.exit_code;
    // Frames on standard output leave it to them: every line goes to standard error.
    const ksacq::Reporter reporter(invocation.global.json,
                                   ksacq::WritesFramesToStdout(invocation.steps));
    if (invocation.global.version) return ksacq::ReportVersions(invocation.global, reporter);
    const int status = ksacq::RunSteps(invocation, reporter);
    // A grab stopped by a signal: the shell's way of telling it, 128 + the signal's number.
    if (const int signal = ksacq::StopSignal(); signal != 0) return 128 + signal;
    return status;
  } catch (const std::exception& failure) {
    // Nothing below throws by design; this keeps an unforeseen fault an error, not a crash.
    std::fprintf(stderr, "ksacq: internal error: %s\n", failure.what());
    return 1;
  }
}
