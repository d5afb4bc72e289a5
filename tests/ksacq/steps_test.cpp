// Steps in one command line run in order on one camera: what a set writes, a later get reads
// and a later grab shows; --json gives one object per step and frame; --trace shows the calls.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/ksacq/ksacq_fixture.h"

namespace kscli {
namespace {

class StepsTest : public KsacqTest {};

TEST_F(StepsTest, SetThenGetReadsBackWhatWasWritten) {
  struct Case {
    // Holds the words that follow `set`: parameter name, value, then any options. The name must
    // come first, because the test also uses it for both gets.
    std::vector<std::string> set;
    std::string get_line;
  };
  // Text reads back in quotes and numbers without, so the expected line shows the type as well as
  // the value: 3 forced with --float comes back as 3.0, and 180 forced with --string as "180".
  // Each value must differ from the one the camera starts with.
  const Case cases[] = {
      {{"shutter", "20000"}, "shutter = 20000"},
      {{"gain", "2.5"}, "gain = 2.5"},
      {{"gain", "3", "--float"}, "gain = 3.0"},
      {{"rotate", "180", "--string"}, R"(rotate = "180")"},
      {{"horizontal_mirror_enable", "enable"}, R"(horizontal_mirror_enable = "enable")"},
      {{"grab_timeout", "-5", "--int", "--no-check"}, "grab_timeout = -5"},
  };
  for (const Case& each : cases) {
    const std::string& name = each.set.front();
    SCOPED_TRACE(name);
    // The get before the set records the starting value. For the first case the command becomes
    // get shutter set shutter 20000 get shutter, so lines[1] is the old value and lines[3] the new
    // one.
    std::vector<std::string> arguments = {"get", name, "set"};
    arguments.insert(arguments.end(), each.set.begin(), each.set.end());
    arguments.insert(arguments.end(), {"get", name});
    const ProcessResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Stops the test before lines[1] and lines[3] are indexed on a shorter output.
    ASSERT_EQ(lines.size(), 4u) << run.out;  // open, get, set, get
    EXPECT_NE(lines[1], each.get_line) << "the value must change for the case to show anything";
    EXPECT_EQ(lines[3], each.get_line);
  }
}

TEST_F(StepsTest, ValuesAreSentWithTheTypeTheyAreWrittenInOrForcedTo) {
  struct Case {
    std::vector<std::string> set;
    const char* type;
    nlohmann::json value;
  };
  // Without an option the spelling decides: 20000 goes as an integer, 2.0 as a float, disable as
  // text. An option overrides it, so 90 with --string is the text "90" and 2 with -f is the float
  // 2.0. Long and short forms are both covered.
  const Case cases[] = {
      {{"shutter", "20000"}, "integer", 20000},
      {{"gain", "1.5"}, "float", 1.5},
      {{"gain", "2.0"}, "float", 2.0},
      {{"rotate", "disable"}, "text", "disable"},
      {{"rotate", "90", "--string"}, "text", "90"},
      {{"rotate", "270", "-s"}, "text", "270"},
      {{"gain", "2", "-f"}, "float", 2.0},
      {{"shutter", "30000", "-i"}, "integer", 30000},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.set[0] + " " + each.set[1]);
    std::vector<std::string> arguments = {"--json", "set"};
    arguments.insert(arguments.end(), each.set.begin(), each.set.end());
    const ProcessResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto lines = StepLines(run.out, "set");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["type"], each.type);
    EXPECT_EQ(lines[0]["value"], each.value);
    // nlohmann::json compares numbers by value, so an integer 2 equals the float 2.0 and the check
    // above would pass for either. This one tells the kinds apart.
    EXPECT_TRUE(SameKind(lines[0]["value"], each.value)) << lines[0]["value"];
  }
}

TEST_F(StepsTest, TheExampleCommandSetsGrabsAndReads) {
  const std::string file = File("a.png");
  const ProcessResult run = Run({"--device", "default", "set", "shutter", "20000", "grab", "-n",
                                 "1", "-o", file, "get", "shutter"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(file));
  const std::vector<std::string> lines = Lines(run.out);
  // One line each for open, set, grab and get. The grab's line, lines[2], is counted but its text
  // is not compared.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0], "open: KS-C1280, 1280 x 1024 of 1280 x 1024, Gray, 8 bits per channel");
  EXPECT_EQ(lines[1], "set shutter = 20000 (integer)");
  EXPECT_EQ(lines[3], "shutter = 20000");
}

TEST_F(StepsTest, JsonGivesOneObjectPerStepAndFrameInOrder) {
  const ProcessResult run =
      Run({"--json", "--device", kMonoCamera, "list", "set", "shutter", "20000", "grab", "-n", "2",
           "-o", File("j-%d.png"), "get", "shutter"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto objects = JsonLines(run.out);
  std::vector<std::string> steps;
  for (const nlohmann::json& object : objects) {
    // A missing "step" becomes an empty string, so it shows up as a mismatch in the list
    // comparison below instead of throwing.
    steps.push_back(object.value("step", ""));
    EXPECT_EQ(object["status"], 2) << object;
  }
  // Four steps give seven objects: the open adds one, the second frame of -n 2 another, and the
  // grab's summary the third. The summary follows its frames, and the open comes after list.
  EXPECT_EQ(steps, std::vector<std::string>(
                       {"list", "open", "set", "grab", "grab", "grab_summary", "get"}));
  // The comparison above does not end the test when it fails; this one does, before the fixed
  // positions 1 to 6 are used.
  ASSERT_EQ(objects.size(), 7u);
  EXPECT_EQ(objects[1]["device"], kMonoCamera);
  for (const nlohmann::json& frame : {objects[3], objects[4]}) {
    for (const char* member : {"file", "width", "height", "channels", "bits", "status", "ms"}) {
      EXPECT_TRUE(frame.contains(member)) << member;
    }
    EXPECT_TRUE(frame["ms"].is_number());
    EXPECT_GE(frame["ms"].get<double>(), 0.0);
  }
  EXPECT_EQ(objects[5]["frames"], 2);
  // The braces build the one-element array [20000], not the number: get reports its values as a
  // list even when there is one.
  EXPECT_EQ(objects[6]["values"], nlohmann::json({20000}));
}

TEST_F(StepsTest, ADevicePositionOpensThatNameOfTheCameraList) {
  // Positions count from 1: in a list of two names #2 is the last one, and #3 below is the first
  // position past the end.
  const ProcessResult run = Run({"--json", "--device", "#2", "get", "shutter"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto opened = StepLines(run.out, "open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["device"], kMonoCamera);

  const ProcessResult beyond = Run({"--device", "#3", "get", "shutter"});
  EXPECT_EQ(beyond.exit_code, 1);
  EXPECT_TRUE(Mentions(beyond.err, "--device #3: the camera list has 2 names")) << beyond.err;
}

TEST_F(StepsTest, TraceShowsTheHostCallsOfTheInterface) {
  for (const bool trace : {true, false}) {
    SCOPED_TRACE(trace ? "--trace" : "no trace");
    std::vector<std::string> arguments;
    if (trace) arguments.push_back("--trace");
    arguments.insert(arguments.end(), {"grab", "-o", File("t.png")});
    const ProcessResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Compares presence with the flag, so the run without --trace also proves that the call is
    // absent from the error output.
    EXPECT_EQ(Mentions(run.err, "HAccessGlVar(proc_id,64,1,&save"), trace) << run.err;
  }
}

TEST_F(StepsTest, CommandsThatNeedNoCameraDoNotOpenOne) {
  // The list is emptied before the run, which leaves no camera to open; the three steps must still
  // succeed.
  UseCameras("[]");
  const ProcessResult run = Run({"--json", "interface", "list", "info", "revision"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(StepLines(run.out, "open").empty());
  // One object each for interface, list and info; list reports even when it has no names to give.
  EXPECT_EQ(JsonLines(run.out).size(), 3u);
}

}  // namespace
}  // namespace kscli
