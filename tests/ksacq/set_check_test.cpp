// `set` checks a value against the catalogue before it is sent, sends a number in the
// parameter's own type, and reads a readable parameter back to report what the camera kept.
#include <gtest/gtest.h>

#include "tests/ksacq/ksacq_fixture.h"

namespace kscli {
namespace {

class SetCheckTest : public KsacqTest {};

TEST_F(SetCheckTest, ValuesOutsideTheCatalogueAreRefusedBeforeSending) {
  struct Case {
    std::vector<std::string> set;
    std::string cause;
    std::string accepted;
  };
  const Case cases[] = {
      {{"shutter", "7000000"},
       "7000000 is outside the range of shutter, 1 .. 5000000",
       "give a value in 1 .. 5000000"},
      {{"shutter", "0"}, "0 is outside the range of shutter", "1 .. 5000000"},
      {{"gain", "15.5"}, "15.5 is outside the range of gain, 1.0 .. 15.0", "1.0 .. 15.0"},
      {{"shutter", "2.5"},
       "2.5 is no whole number, and shutter takes an integer",
       "shutter accepts whole numbers 1 .. 5000000"},
      {{"rotate", "45", "--string"},
       "\"45\" is not one of the values of rotate",
       R"(rotate accepts "disable", "90", "180", "270")"},
      {{"resolution_mod", "BINSUM3X"},
       "is not one of the values of resolution_mod",
       R"("Normal", "BINSUM2X", "BINAVR2X", "Unknown")"},
      {{"bits_per_channel", "9"},
       "9 is not one of the values of bits_per_channel",
       "bits_per_channel accepts 8, 10, 12"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.set[0] + " " + each.set[1]);
    std::vector<std::string> arguments = {"--json", "set"};
    arguments.insert(arguments.end(), each.set.begin(), each.set.end());
    const ProcessResult run = Run(arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(Mentions(run.err, each.cause)) << run.err;
    EXPECT_TRUE(Mentions(run.err, each.accepted)) << run.err;
    EXPECT_TRUE(Mentions(run.err, "--no-check")) << run.err;
    const auto set = StepLines(run.out, "set");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_FALSE(set[0].contains("status")) << "refused before it reached the interface";
  }
}

TEST_F(SetCheckTest, ANumberIsSentInTheCataloguesTypeUnlessForced) {
  struct Case {
    std::vector<std::string> set;
    nlohmann::json sent;
  };
  const Case cases[] = {
      {{"gain", "2"}, 2.0},             // a float parameter written as a whole number
      {{"shutter", "20000.0"}, 20000},  // an integer parameter written with a point
      {{"red_gain", "1"}, 1.0},
      {{"shutter", "1e4"}, 10000},
      {{"gain", "3", "--int", "--no-check"}, 3},  // forced: sent as an integer all the same
      {{"bits_per_channel", "10.0"}, 10},
      {{"rotate", "90"}, "90"},  // one of a text parameter's values, written as a number
      {{"rotate", "270"}, "270"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.set[0] + " " + each.set[1]);
    std::vector<std::string> arguments = {"--json", "set"};
    arguments.insert(arguments.end(), each.set.begin(), each.set.end());
    const ProcessResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto set = StepLines(run.out, "set");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0]["value"], each.sent);
    EXPECT_TRUE(SameKind(set[0]["value"], each.sent)) << set[0];
  }
  // gain 2 reads back as written: no warning.
  const ProcessResult gain = Run({"set", "gain", "2", "get", "gain"});
  ASSERT_EQ(gain.exit_code, 0) << gain.err;
  EXPECT_TRUE(HasLine(gain.out, "set gain = 2.0 (float)")) << gain.out;
  EXPECT_TRUE(HasLine(gain.out, "gain = 2.0")) << gain.out;
  EXPECT_FALSE(Mentions(gain.err, "warning")) << gain.err;
}

TEST_F(SetCheckTest, AValueTheCameraDidNotKeepIsReportedAsAWarning) {
  struct Case {
    std::vector<std::string> set;
    const char* written;
  };
  const Case cases[] = {
      // In the catalogue's range, beyond the camera's presets.
      {{"resolution", "9"}, "9"},
      // Sent without the check: what the camera does with it shows in the read-back.
      {{"shutter", "7000000", "--no-check"}, "7000000"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.set[0]);
    std::vector<std::string> arguments = {"set"};
    arguments.insert(arguments.end(), each.set.begin(), each.set.end());
    const ProcessResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << "a warning, not a failure: " << run.err;
    EXPECT_TRUE(Mentions(
        run.err, "ksacq: warning: set " + each.set[0] + " " + each.written + ": camera kept "))
        << run.err;
    arguments.insert(arguments.begin(), "--json");
    const ProcessResult json = Run(arguments);
    const auto set = StepLines(json.out, "set");
    ASSERT_EQ(set.size(), 1u);
    ASSERT_TRUE(set[0].contains("kept")) << set[0];
    EXPECT_NE(set[0]["kept"], nlohmann::json::array({std::stoll(each.written)}));
  }
  // Texts compare without regard to case; write-only actions are not read back.
  for (const std::vector<std::string>& kept :
       {std::vector<std::string>{"horizontal_mirror_enable", "ENABLE"},
        std::vector<std::string>{"software_trig", "1"}}) {
    std::vector<std::string> arguments = {"set"};
    arguments.insert(arguments.end(), kept.begin(), kept.end());
    const ProcessResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(Mentions(run.err, "warning")) << run.err;
  }
}

}  // namespace
}  // namespace kscli
