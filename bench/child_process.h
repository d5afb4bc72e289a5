// Runs another program for a benchmark that measures against it: its output and its exit code,
// and how long it ran by the wall clock. The benchmarks are Linux programs; the shell runs the
// command line as written.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

struct ChildRun {
  bool started = false;
  int exit_code = -1;  // -1 when it did not end by itself
  std::string output;  // standard output and standard error together
  double seconds = 0;
};

inline ChildRun RunChild(const std::string& command_line) {
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen((command_line + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  run.started = true;
  char chunk[4096];
  size_t read = 0;
  while ((read = fread(chunk, 1, sizeof(chunk), pipe)) > 0) run.output.append(chunk, read);
  const int status = pclose(pipe);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != -1 && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

// Whether a program of that name is on the PATH.
inline bool HaveProgram(const std::string& name) {
  return RunChild("command -v " + name + " >/dev/null").exit_code == 0;
}
