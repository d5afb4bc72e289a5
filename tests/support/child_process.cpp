#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace kstest {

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

}  // namespace kstest
