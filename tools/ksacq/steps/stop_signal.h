// Ctrl-C (SIGINT) and SIGTERM during a grab: the first asks the grab to stop before its next
// frame, so that the files in hand are finished, no temporary file stays behind and the summary
// is printed; ksacq then exits with 128 + the signal's number (130, 143). A second one ends the
// process at once, as without this. A signal that was ignored when ksacq started stays ignored
// (a run in the background of a script). On Windows, Ctrl-C in the console is SIGINT.
#pragma once

namespace ksacq {

// Catches the signals while it lives; restores what was there before when it goes.
class StopOnSignal {
 public:
  StopOnSignal();
  ~StopOnSignal();
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;
};

// The signal that asked for a stop (SIGINT or SIGTERM), or 0.
int StopSignal();
// "SIGINT" or "SIGTERM".
const char* StopSignalName(int signal);

}  // namespace ksacq
