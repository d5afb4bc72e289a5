/*
 * Checks where a message box goes and that Sleep lasts its full time. A box reaches the installed
 * sink or, on POSIX without one, standard error; either way it is also appended to the file named
 * by KESTROLANE_MESSAGE_LOG. The recording sink fills the global g_boxes, which SetUp clears, and
 * TearDown removes the sink so that later tests do not inherit it.
 */
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/time.h>
#endif

#include <chrono>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/env_var_scope.h"
#include "tests/support/registry_file.h"

namespace kstest {
namespace {

struct Box {
  std::string text;
  std::string caption;
  unsigned type;
};

std::vector<Box> g_boxes;

// Copies both texts into strings, so the records do not depend on the caller's pointers staying
// valid.
void RecordBox(const char* text, const char* caption, unsigned type) {
  g_boxes.push_back({text, caption, type});
}

class MessageBoxTest : public testing::Test {
 protected:
  void SetUp() override { g_boxes.clear(); }
  void TearDown() override { platform::SetMessageBoxSink(nullptr); }

  ScratchDir dir_;
  std::string log_ = dir_.File("boxes.log");
  EnvVarScope no_log_{"KESTROLANE_MESSAGE_LOG", nullptr};
};

// GBK bytes, as the module's Chinese messages carry them: passed on untouched.
const char kGbkText[] = "\xce\xc4\xbc\xfe[/opt/a.so]\xbc\xd3\xd4\xd8\xca\xa7\xb0\xdc Err 126";
const char kGbkCaption[] = "\xb4\xed\xce\xf3";

TEST_F(MessageBoxTest, SinkReceivesTheBoxAndStandardErrorNothing) {
  platform::SetMessageBoxSink(&RecordBox);
  testing::internal::CaptureStderr();
  int answer = platform::MessageBox(platform::GetActiveWindow(), kGbkText, kGbkCaption,
                                    platform::kMessageBoxOk);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(answer, platform::kIdOk);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, kGbkText);
  EXPECT_EQ(g_boxes[0].caption, kGbkCaption);
  EXPECT_EQ(g_boxes[0].type, platform::kMessageBoxOk);
}

#if !defined(_WIN32)
// The POSIX form has no screen: the box is a line on standard error.
TEST_F(MessageBoxTest, WithoutASinkTheBoxIsOneLineOnStandardError) {
  testing::internal::CaptureStderr();
  int answer = platform::MessageBox(nullptr, "Failed to load file[/x.so]", "Error", 0);
  platform::MessageBox(nullptr, "second", "", 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[Error] Failed to load file[/x.so]\n[] second\n");
  EXPECT_EQ(answer, platform::kIdOk);
}
#endif

// The first box has a sink and the second has none, yet both must be logged. Each record is the
// caption, a tab, the text and a newline, added after what the file already held.
TEST_F(MessageBoxTest, MessageLogGetsOneRecordPerBoxAppended) {
  WriteFile(log_, "earlier\trecord\n");
  EnvVarScope log("KESTROLANE_MESSAGE_LOG", log_.c_str());
  platform::SetMessageBoxSink(&RecordBox);
  platform::MessageBox(nullptr, kGbkText, kGbkCaption, 0);
  platform::SetMessageBoxSink(nullptr);
  // Captured only to keep the second box out of the test output.
  testing::internal::CaptureStderr();
  platform::MessageBox(nullptr, "text two", "Caption two", 0);
  testing::internal::GetCapturedStderr();

  EXPECT_EQ(ReadFile(log_), std::string("earlier\trecord\n") + kGbkCaption + "\t" + kGbkText +
                                "\nCaption two\ttext two\n");
}

TEST_F(MessageBoxTest, NoActiveWindow) {
  EXPECT_EQ(platform::GetActiveWindow(), nullptr);
}

#if !defined(_WIN32)
// A signal handler may portably write only a few kinds of object, and this type is one of them.
volatile sig_atomic_t g_alarms = 0;
void CountAlarm(int) {
  g_alarms = g_alarms + 1;
}

TEST(Sleep, ResumesAfterASignalUntilTheWholePauseHasPassed) {
  struct sigaction action {};
  action.sa_handler = &CountAlarm;  // No SA_RESTART: the signal cuts the sleep short.
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  itimerval timer{};
  timer.it_value.tv_usec = 10'000;
  // The timer repeats every 10 ms, so the 80 ms pause is cut short several times and Sleep must
  // resume after each interruption.
  timer.it_interval.tv_usec = 10'000;
  g_alarms = 0;
  ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);

  auto start = std::chrono::steady_clock::now();
  platform::Sleep(80);
  auto slept = std::chrono::steady_clock::now() - start;

  itimerval stop{};
  // The timer stops before the old handler returns, because the default action for a late SIGALRM
  // would end the process.
  setitimer(ITIMER_REAL, &stop, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_GT(g_alarms, 0) << "the pause was never interrupted";
  EXPECT_GE(slept, std::chrono::milliseconds(80));
}

#endif

}  // namespace
}  // namespace kstest
