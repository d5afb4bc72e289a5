// Runs the ksacq program as a user would: its own process, a prepared environment, standard
// output and standard error captured apart.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kscli {

struct ProcessOptions {
  // Variables to set (a value) or remove (nullopt); every other variable is inherited.
  std::map<std::string, std::optional<std::string>> environment;
  // Standard output kept byte for byte (Windows: no CR LF read as a line end), for frames.
  bool binary_stdout = false;
  // Standard error on a pseudo-terminal instead of a pipe, as in an interactive shell.
  bool stderr_on_terminal = false;
  // A file-size limit (RLIMIT_FSIZE) set in the child before the program starts, in bytes
  // (rounded down to 512-byte blocks).
  std::optional<long> file_size_limit;
  // An address-space limit (RLIMIT_AS) set the same way, in bytes (rounded down to KiB).
  std::optional<long> address_space_limit;
  // The user and group the program runs as (POSIX, from a privileged test process).
  std::optional<std::pair<unsigned, unsigned>> run_as;
  // Called on a thread of its own with the program's process id while it runs (POSIX), e.g. to
  // signal it; the run returns after both have ended.
  std::function<void(long pid)> while_running;
  // The signal sent `after` standard output holds the text (POSIX): a point the program's own
  // output marks, and the time from the signal to the exit measured.
  struct SignalOnOutput {
    std::string text;
    int signal = 0;
    std::chrono::milliseconds after{0};
  };
  std::optional<SignalOnOutput> signal_on_output;
};

struct ProcessResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
  // With signal_on_output: the milliseconds from the signal to the exit, or -1 if none was sent.
  double signal_to_exit_ms = -1.0;
};

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options);

}  // namespace kscli
