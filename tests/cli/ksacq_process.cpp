/*
 * Runs a program as a child process and returns its standard output, standard error and exit code.
 * RunProgram opens a channel for each stream, prepares the arguments and environment, and starts
 * the child. Drain then collects both streams, and only after they have closed is the child waited
 * for. Set-up errors are recorded as test failures and yield a result without output.
 */
#include "tests/cli/ksacq_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kscli {
namespace {

// Inherited variables named in the options are dropped first, so that none appears twice. A name
// without a value is thereby removed from the child's environment.
std::vector<std::string> ChildEnvironment(const ProcessOptions& options) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    if (options.environment.count(name) == 0) variables.push_back(variable);
  }
  for (const auto& [name, value] : options.environment) {
    if (value) variables.push_back(name + "=" + *value);
  }
  return variables;
}

// The pointers refer into the given strings, which must stay alive and unchanged until the child
// is started. The closing null marks the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both streams until each is closed, so that neither can fill up and stall the child.
void Drain(int out_fd, int err_fd, std::string* out, std::string* err) {
  struct Stream {
    int fd;
    std::string* text;
  };
  Stream streams[] = {{out_fd, out}, {err_fd, err}};
  for (;;) {
    pollfd waiting[2];
    int count = 0;
    for (const Stream& stream : streams) {
      // A closed stream has descriptor -1 and is left out, so the loop ends once both are closed.
      if (stream.fd >= 0) waiting[count++] = pollfd{stream.fd, POLLIN, 0};
    }
    if (count == 0) return;
    if (::poll(waiting, count, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < count; ++i) {
      if (waiting[i].revents == 0) continue;
      for (Stream& stream : streams) {
        if (stream.fd != waiting[i].fd) continue;
        char buffer[4096];
        const ssize_t got = ::read(stream.fd, buffer, sizeof buffer);
        if (got > 0) {
          stream.text->append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          // End of a pipe, or EIO once the terminal's last writer has gone.
          ::close(stream.fd);
          stream.fd = -1;
        }
      }
    }
  }
}

}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
  ProcessResult result;
  int out_pipe[2] = {-1, -1};
  int err_ends[2] = {-1, -1};  // [0] the parent reads, [1] the child writes
  if (::pipe(out_pipe) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  // A pseudo-terminal lets the child see a terminal on standard error; its first descriptor is the
  // parent's side, matching the pipe.
  const bool err_ready = options.stderr_on_terminal
                             ? ::openpty(&err_ends[0], &err_ends[1], nullptr, nullptr, nullptr) == 0
                             : ::pipe(err_ends) == 0;
  if (!err_ready) {
    ADD_FAILURE() << "stderr channel: " << std::strerror(errno);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_ends[1], STDERR_FILENO);
  // Actions run in the order added, so the originals are closed only after being duplicated.
  for (int fd : {out_pipe[0], out_pipe[1], err_ends[0], err_ends[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }

  std::vector<std::string> argv_texts = {program};
  // The limit is counted in blocks of 512 bytes, rounded down: 10240 gives 20. The extra "sh"
  // fills $0, so that "$@" begins with the program.
  if (options.file_size_limit) {
    // The shell sets the limit (setrlimit) in the child, then becomes the program.
    argv_texts = {"/bin/sh", "-c",
                  "ulimit -f " + std::to_string(*options.file_size_limit / 512) + " && exec \"$@\"",
                  "sh", program};
  }
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_texts = ChildEnvironment(options);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, argv_texts.front().c_str(), &actions, nullptr,
                                    argv.data(), envp.data());
  // The parent's write ends must be closed before draining, or the output pipe would never report
  // its end.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_ends[1]);
  // posix_spawn returns its error number, so errno is not consulted.
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
    ::close(out_pipe[0]);
    ::close(err_ends[0]);
    return result;
  }
  Drain(out_pipe[0], err_ends[0], &result.out, &result.err);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code and is reported as -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace kscli
