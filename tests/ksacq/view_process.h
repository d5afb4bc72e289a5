// A program that keeps running while the test talks to it (POSIX): `ksacq view`, chromedriver.
// Standard output is read line by line as it comes; standard error goes to a file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kscli {

class BackgroundProgram {
 public:
  // Starts the program with the environment changes (a value sets, nullopt removes); its
  // standard error goes to `err_file`.
  BackgroundProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::optional<std::string>>& environment,
                    const std::string& err_file);
  // Ends it (SIGKILL) if it still runs.
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // The first line of standard output that starts with `prefix`, waiting up to `seconds`;
  // nothing when the program ended or the time ran out first.
  std::optional<std::string> LineStartingWith(const std::string& prefix, double seconds);
  // Sends the signal and waits for the end; the exit status, 128 + the signal when one ended
  // it, -1 when it had not ended after `seconds` (then it is killed).
  int StopWith(int signal, double seconds);
  long pid() const { return pid_; }

 private:
  long pid_ = -1;
  int out_ = -1;
  std::string pending_;
  bool ended_ = false;
};

// A TCP port on 127.0.0.1 that was free a moment ago, for a program that needs one given.
int FreeLoopbackPort();

}  // namespace kscli
