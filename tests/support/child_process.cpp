#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <cstdlib>

#include "platform/win32/windows_api.h"
#include "tests/support/env_var_scope.h"
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kstest {

#if defined(_WIN32)

namespace {

// Names, in a child, which RunInChild call of the test it is to carry out.
constexpr const char* kChildCallVariable = "KS_TEST_CHILD_CALL";
constexpr const char* kChildRanMarker = "ks-test-child-ran-call-";

std::string CurrentTestName() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return std::string(test->test_suite_name()) + "." + test->name();
}

// The number of this RunInChild call within the running test: 0, 1, 2, ...
int NextCallIndex() {
  static std::string test;
  static int next = 0;
  const std::string current = CurrentTestName();
  if (current != test) {
    test = current;
    next = 0;
  }
  return next++;
}

struct ChildRun {
  bool started = false;
  DWORD exit_code = 0;
  std::string output;  // standard output and error together
};

ChildRun RunSelf(const std::string& test, int call) {
  ChildRun run;
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return run;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  std::string command = "\"";
  command += program;
  command += "\" --gtest_filter=";
  command += test;
  PROCESS_INFORMATION child{};
  SetEnv(kChildCallVariable, std::to_string(call));
  run.started = CreateProcessA(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &child) != FALSE;
  UnsetEnv(kChildCallVariable);
  CloseHandle(write_end);
  if (run.started) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      run.output.append(buffer, got);
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &run.exit_code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
  }
  CloseHandle(read_end);
  return run;
}

}  // namespace

void RunInChild(const std::function<void()>& body) {
  const int call = NextCallIndex();
  if (const char* wanted = std::getenv(kChildCallVariable)) {
    if (std::atoi(wanted) != call) return;  // another child carries that one out
    body();
    const bool failed = testing::Test::HasFailure();
    // Tells the parent that this call, not some other path through the test, ran here.
    std::printf("\n%s%d\n", kChildRanMarker, call);
    std::fflush(nullptr);
    // The child's whole work is done; its exit handlers run as at any end of the program.
    std::exit(failed ? 1 : 0);
  }
  const ChildRun run = RunSelf(CurrentTestName(), call);
  ASSERT_TRUE(run.started) << "cannot start the test program again, error " << GetLastError();
  EXPECT_EQ(run.exit_code, 0u) << run.output;
  EXPECT_NE(run.output.find(kChildRanMarker + std::to_string(call)), std::string::npos)
      << "the child never came to this call\n"
      << run.output;
}

#else

namespace {

// Collects the child's failed assertions so the parent can report them.
class FailureCollector : public testing::EmptyTestEventListener {
 public:
  explicit FailureCollector(int fd) : fd_(fd) {}
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed()) return;
    std::string line = std::string(result.file_name() ? result.file_name() : "?") + ":" +
                       std::to_string(result.line_number()) + ": " + result.message() + "\n";
    ssize_t ignored = write(fd_, line.data(), line.size());
    (void)ignored;
  }

 private:
  int fd_;
};

}  // namespace

void RunInChild(const std::function<void()>& body) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0) << "fork failed";
  if (child == 0) {
    close(pipe_fds[0]);
    auto* collector = new FailureCollector(pipe_fds[1]);
    testing::UnitTest::GetInstance()->listeners().Append(collector);
    body();
    const bool failed = testing::Test::HasFailure();
    std::fflush(nullptr);
    // Leave without running the parent's exit handlers twice; the module's own detach is not
    // what these tests look at.
    _exit(failed ? 1 : 0);
  }
  close(pipe_fds[1]);
  std::string failures;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) failures.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "child died, signal " << WTERMSIG(status) << "\n" << failures;
  EXPECT_EQ(WEXITSTATUS(status), 0) << failures;
}

pid_t StartChild(const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    body();
    std::fflush(nullptr);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  return child;
}

#endif

}  // namespace kstest
