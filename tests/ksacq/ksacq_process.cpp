#include "tests/ksacq/ksacq_process.h"

#include <gtest/gtest.h>

#if defined(_WIN32)

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/win32/windows_api.h"

namespace kscli {
namespace {

// One argument of a command line, quoted as the C runtime splits it again.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// The environment block: this process's variables with the options' changes, sorted by name
// as the system keeps it.
std::string EnvironmentBlock(const ProcessOptions& options) {
  std::vector<std::string> variables;
  if (char* block = GetEnvironmentStringsA()) {
    for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
      const std::string variable = entry;
      // Entries such as "=C:=C:\\" name no variable of ours.
      const std::string name = variable.substr(0, variable.find('=', 1));
      // A variable named in the options is left out here whether it is to be set or removed; the
      // loop below adds back just those with a value.
      if (options.environment.count(name) == 0) variables.push_back(variable);
    }
    FreeEnvironmentStringsA(block);
  }
  for (const auto& [name, value] : options.environment) {
    if (value) variables.push_back(name + "=" + *value);
  }
  std::sort(variables.begin(), variables.end());
  std::string text;
  // Each entry ends in a NUL and one more closes the block, as in A=1\0B=2\0\0.
  for (const std::string& variable : variables) text.append(variable).append(1, '\0');
  return text.append(1, '\0');
}

// The stream as text (the C runtime writes a text stream's line ends as CR LF), or its bytes.
std::string ReadAll(HANDLE pipe, bool bytes_as_they_are = false) {
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  if (bytes_as_they_are) return bytes;
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
  }
  return text;
}

}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
  ProcessResult result;
  // Windows has no pseudo-terminal to give the child; such runs are not made there.
  EXPECT_FALSE(options.stderr_on_terminal) << "no terminal for standard error on Windows";
  EXPECT_FALSE(options.file_size_limit || options.address_space_limit || options.run_as ||
               options.while_running)
      << "limits, users and signals are POSIX-only options";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !CreatePipe(&err_read, &err_write, &inherit, 0)) {
    ADD_FAILURE() << "CreatePipe: error " << GetLastError();
    return result;
  }
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE null_input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  OPEN_EXISTING, 0, nullptr);

  std::string command = Quoted(program);
  for (const std::string& argument : arguments) {
    command += ' ';
    command += Quoted(argument);
  }
  std::string environment = EnvironmentBlock(options);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_input;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION child{};
  const bool started = CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                      environment.data(), nullptr, &startup, &child) != FALSE;
  const DWORD start_error = GetLastError();
  CloseHandle(out_write);
  CloseHandle(err_write);
  if (null_input != INVALID_HANDLE_VALUE) CloseHandle(null_input);
  if (started) {
    // Both streams are read at once, so that neither can fill up and stall the child.
    std::thread err_reader([&] { result.err = ReadAll(err_read); });
    result.out = ReadAll(out_read, options.binary_stdout);
    err_reader.join();
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    result.exit_code = static_cast<int>(code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
  } else {
    ADD_FAILURE() << "cannot start " << program << ": error " << start_error;
  }
  CloseHandle(out_read);
  CloseHandle(err_read);
  return result;
}

}  // namespace kscli

#else

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

extern char** environ;

namespace kscli {
namespace {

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

// The result points into the given strings, so these must outlive it and stay unchanged. The
// closing null marks the end of the list, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both streams until each is closed, so that neither can fill up and stall the child.
// `on_out` is called after each read of standard output.
void Drain(int out_fd, int err_fd, std::string* out, std::string* err,
           const std::function<void()>& on_out) {
  struct Stream {
    int fd;
    std::string* text;
  };
  Stream streams[] = {{out_fd, out}, {err_fd, err}};
  for (;;) {
    pollfd waiting[2];
    int count = 0;
    for (const Stream& stream : streams) {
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
          if (stream.text == out && on_out) on_out();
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
  for (int fd : {out_pipe[0], out_pipe[1], err_ends[0], err_ends[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }

  std::vector<std::string> argv_texts = {program};
  if (options.run_as) {
    argv_texts.insert(
        argv_texts.begin(),
        {"/usr/bin/setpriv", "--reuid=" + std::to_string(options.run_as->first),
         "--regid=" + std::to_string(options.run_as->second), "--clear-groups", "--"});
  }
  std::string limits;
  if (options.file_size_limit) {
    limits += "ulimit -f " + std::to_string(*options.file_size_limit / 512) + " && ";
  }
  if (options.address_space_limit) {
    limits += "ulimit -v " + std::to_string(*options.address_space_limit / 1024) + " && ";
  }
  if (!limits.empty()) {
    // The shell sets the limits (setrlimit) in the child, then becomes the program.
    argv_texts.insert(argv_texts.begin(), {"/bin/sh", "-c", limits + "exec \"$@\"", "sh"});
  }
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_texts = ChildEnvironment(options);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);
  // The signals a user sends reach the program as in a shell, also when this process ignores them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, argv_texts.front().c_str(), &actions, &attributes,
                                    argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(out_pipe[1]);
  ::close(err_ends[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
    ::close(out_pipe[0]);
    ::close(err_ends[0]);
    return result;
  }
  std::thread watcher;
  if (options.while_running) watcher = std::thread(options.while_running, static_cast<long>(child));
  std::optional<std::chrono::steady_clock::time_point> signalled;
  const auto on_out = [&] {
    if (signalled || !options.signal_on_output) return;
    if (result.out.find(options.signal_on_output->text) == std::string::npos) return;
    std::this_thread::sleep_for(options.signal_on_output->after);
    signalled = std::chrono::steady_clock::now();
    ::kill(child, options.signal_on_output->signal);
  };
  Drain(out_pipe[0], err_ends[0], &result.out, &result.err, on_out);
  if (watcher.joinable()) watcher.join();
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (signalled) {
    result.signal_to_exit_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *signalled)
            .count();
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace kscli

#endif
