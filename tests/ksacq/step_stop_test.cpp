// A stop signal during `check` and `view`: the step ends at once with what it has so far and
// ksacq exits with 128 + the signal's number, also while the camera awaits a frame that the
// module would wait for as long as the grab timeout.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "tests/ksacq/ksacq_fixture.h"

namespace kscli {
namespace {

class StepStopTest : public KsacqTest {};

TEST_F(StepStopTest, CheckStopsWithTheSummaryOfTheChecksRun) {
  options_.signal_on_output = ProcessOptions::SignalOnOutput{"PASS  camera-list", SIGINT};
  const ProcessResult run = Run({"check"});
  EXPECT_EQ(run.exit_code, 130) << run.out << run.err;
  ASSERT_GE(run.signal_to_exit_ms, 0.0) << run.out;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  std::smatch match;
  const std::regex summary(R"(^check: .*; stopped by SIGINT after (\d+) of (\d+) checks$)");
  ASSERT_TRUE(std::regex_match(lines.back(), match, summary)) << run.out;
  // Every check reported is counted, and the run ended before the last.
  EXPECT_EQ(std::stoul(match[1].str()), lines.size() - 1) << run.out;
  EXPECT_LT(std::stoul(match[1].str()), std::stoul(match[2].str()));
}

TEST_F(StepStopTest, ViewStopsWhileItsCameraAwaitsATrigger) {
  struct Case {
    int signal;
    int exit_code;
    const char* name;
  };
  for (const Case& each : {Case{SIGINT, 130, "SIGINT"}, Case{SIGTERM, 143, "SIGTERM"}}) {
    SCOPED_TRACE(each.name);
    options_.signal_on_output = ProcessOptions::SignalOnOutput{"view: http://", each.signal};
    const ProcessResult run =
        Run({"set", "trigger_mode", "2", "set", "grab_timeout", "20000", "view", "--port", "0"});
    EXPECT_EQ(run.exit_code, each.exit_code) << run.out << run.err;
    ASSERT_GE(run.signal_to_exit_ms, 0.0) << run.out << run.err;
    // Far below the 20 s the module would wait for the frame.
    EXPECT_LT(run.signal_to_exit_ms, 10000.0);
    EXPECT_TRUE(HasLine(run.out, std::string("view: stopped by ") + each.name)) << run.out;
  }
}

}  // namespace
}  // namespace kscli
