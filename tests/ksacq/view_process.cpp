/*
 * Runs a child process with fork and execv, reads its standard output through a pipe and ends it
 * by signal. The constructor leaves the pipe's read end in out_ and the process id in pid_;
 * LineStartingWith then cuts lines from the pipe, keeping what it has not used in pending_ between
 * calls. StopWith and the destructor can both reap the child, and ended_ tells the destructor that
 * it is already done.
 */
#include "tests/ksacq/view_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace kscli {

using Clock = std::chrono::steady_clock;

BackgroundProgram::BackgroundProgram(
    const std::string& program, const std::vector<std::string>& arguments,
    const std::map<std::string, std::optional<std::string>>& environment,
    const std::string& err_file) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, STDERR_FILENO);
    const int null_input = open("/dev/null", O_RDONLY);
    if (null_input >= 0) dup2(null_input, STDIN_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    for (const auto& [name, value] : environment) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // The test process may ignore or block them; the program gets the defaults a shell gives.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and the unflushed stdio buffers
    // that fork copied from the test process.
    _exit(127);
  }
  // If the parent kept its write end, read would not report the end of output after the child is
  // gone.
  close(pipe_ends[1]);
  out_ = pipe_ends[0];
  pid_ = child;
}

BackgroundProgram::~BackgroundProgram() {
  // After StopWith has reaped the child, its id may belong to another process and must not be
  // signalled.
  if (pid_ > 0 && !ended_) {
    kill(static_cast<pid_t>(pid_), SIGKILL);
    waitpid(static_cast<pid_t>(pid_), nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

// Lines that do not match are dropped for good, so prefixes must be asked for in the order the
// program prints them. Lines after the match stay in pending_ for the next call.
std::optional<std::string> BackgroundProgram::LineStartingWith(const std::string& prefix,
                                                               double seconds) {
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(seconds));
  while (out_ >= 0) {
    for (size_t newline = pending_.find('\n'); newline != std::string::npos;
         newline = pending_.find('\n')) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      // A Windows program's text stream (under Wine) ends its lines with CR LF.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind(prefix, 0) == 0) return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd wait{out_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the clock check, which decides whether to give
    // up.
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(out_, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<size_t>(got));
  }
  return std::nullopt;
}

int BackgroundProgram::StopWith(int signal_number, double seconds) {
  if (pid_ <= 0 || ended_) return -1;
  kill(static_cast<pid_t>(pid_), signal_number);
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(seconds));
  int status = 0;
  // WNOHANG gives 0 while the child runs, so the loop can keep its time limit between sleeps of 10
  // ms.
  while (waitpid(static_cast<pid_t>(pid_), &status, WNOHANG) == 0) {
    if (Clock::now() > end) {
      kill(static_cast<pid_t>(pid_), SIGKILL);
      waitpid(static_cast<pid_t>(pid_), nullptr, 0);
      ended_ = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ended_ = true;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGTERM, signal 15, gives 143.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname reads back; the result stays 0 when
  // either call fails.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace kscli
