// The command line: global options and open arguments, then the steps in the order they run.
#pragma once

#include "tools/ksacq/cli/invocation.h"

namespace ksacq {

// Exit status of a usage error (an unknown option, a missing or malformed argument).
inline constexpr int kUsageError = 2;

struct ParseOutcome {
  bool run;       // false: nothing to run; exit with exit_code (help shown, or a usage error)
  int exit_code;  // 0 after help, kUsageError after a usage error
};

// Fills *invocation from the arguments; help goes to standard output, usage errors (with what
// is wrong and where to look) to standard error.
ParseOutcome ParseCommandLine(int argc, char** argv, Invocation* invocation);

}  // namespace ksacq
