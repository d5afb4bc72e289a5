// ksacq check on healthy simulated cameras (every check passes) and on cameras that fail as in
// the field (the check each failure breaks reports FAIL, the others still pass); ksacq sim, and
// the frame sequence across the 32-bit wrap.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/ksacq/ksacq_fixture.h"

namespace kscli {
namespace {

// A small colour camera at 50 frames a second: quick to render, and a rate stalls can break.
constexpr const char* kFieldCamera = R"({"cameras": [
  {"name": "KS-FIELD", "serial": "F1", "width": 640, "height": 480, "frame_rate": 50,
   "media_bits": [8, 12]}]})";
constexpr const char* kStallingCamera = R"({"cameras": [
  {"name": "KS-FIELD", "serial": "F1", "width": 640, "height": 480, "frame_rate": 50,
   "media_bits": [8, 12], "faults": {"stall_every_frames": 10, "stall_ms": 500}}]})";

class CheckTest : public KsacqTest {
 protected:
  // Each check's outcome by name, from the JSON lines; the summary in *summary.
  static std::map<std::string, std::string> Outcomes(const std::string& out,
                                                     nlohmann::json* summary = nullptr) {
    std::map<std::string, std::string> outcomes;
    for (const nlohmann::json& line : StepLines(out, "check")) {
      if (line.contains("check")) {
        outcomes[line["check"].get<std::string>()] = line["outcome"].get<std::string>();
      } else if (summary != nullptr) {
        *summary = line;
      }
    }
    return outcomes;
  }
};

class BuiltInCheckTest : public CheckTest, public testing::WithParamInterface<const char*> {};

TEST_P(BuiltInCheckTest, EveryCheckPasses) {
  const ProcessResult run = Run({"--device", GetParam(), "check", "--quick", "--json"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  nlohmann::json summary;
  const auto outcomes = Outcomes(run.out, &summary);
  EXPECT_EQ(outcomes.size(), 19u) << run.out;
  for (const auto& [check, outcome] : outcomes) EXPECT_EQ(outcome, "PASS") << check << run.out;
  EXPECT_EQ(summary["failed"], 0);
  EXPECT_EQ(summary["passed"], 19);
  // The colour camera makes each frame when asked: its intervals cannot show a drop. The
  // monochrome one runs at 30 frames a second: they can.
  std::string stream;
  for (const nlohmann::json& line : StepLines(run.out, "check")) {
    if (line.value("check", "") == "stream") stream = line.value("detail", "");
  }
  const bool own_pace = std::string(GetParam()) == "#2";
  const bool drops_judged = Mentions(stream, "dropped by the intervals");
  EXPECT_NE(drops_judged,
            Mentions(stream, "no drop can show (the camera makes each frame when asked)"))
      << stream;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Under the sanitizers a grab's own work can take more than half the 30 frames/s camera's
  // period, and the check then cannot tell it from a camera that makes frames when asked; the
  // camera that does so must still never be judged for drops.
  if (!own_pace) {
    EXPECT_FALSE(drops_judged) << stream;
  }
#else
  EXPECT_EQ(drops_judged, own_pace) << stream;
#endif
}

// The colour camera and the monochrome one.
INSTANTIATE_TEST_SUITE_P(Cameras, BuiltInCheckTest, testing::Values("#1", "#2"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return info.index == 0 ? std::string("Colour") : std::string("Mono");
                         });

// The text form: one line per check, then the summary.
TEST_F(CheckTest, PrintsOneLinePerCheckAndASummary) {
  UseCameras(kFieldCamera);
  const ProcessResult run = Run({"check", "--quick"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 20u) << run.out;
  EXPECT_EQ(lines[0].rfind("PASS  registers ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("PASS  camera-list        1 camera; checking the first, KS-FIELD", 0),
            0u)
      << lines[1];
  EXPECT_EQ(lines.back().rfind("check: 19 passed, 0 failed, 0 skipped on KS-FIELD in ", 0), 0u)
      << lines.back();
}

struct Scenario {
  const char* name;
  const char* cameras;
  std::vector<std::string> before;  // steps ahead of the check
  std::set<std::string> failing;    // the checks it breaks; every other one passes
};
void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

class ScenarioTest : public CheckTest, public testing::WithParamInterface<Scenario> {};

// Each failure of the field breaks the check that is there to find it; every other check passes
// (the healthy camera passes all: PrintsOneLinePerCheckAndASummary).
TEST_P(ScenarioTest, FailsTheCheckItBreaks) {
  const Scenario& scenario = GetParam();
  UseCameras(scenario.cameras);
  std::vector<std::string> arguments = {"--json"};
  arguments.insert(arguments.end(), scenario.before.begin(), scenario.before.end());
  arguments.insert(arguments.end(), {"check", "--quick"});
  const ProcessResult run = Run(arguments);
  EXPECT_EQ(run.exit_code, scenario.failing.empty() ? 0 : 1) << run.out << run.err;
  const auto outcomes = Outcomes(run.out);
  EXPECT_EQ(outcomes.size(), 19u) << run.out;
  for (const auto& [check, outcome] : outcomes) {
    EXPECT_EQ(outcome, scenario.failing.contains(check) ? "FAIL" : "PASS") << check << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Field, ScenarioTest,
    testing::Values(Scenario{"StallOf500MsEvery10Frames", kStallingCamera, {}, {"stream"}},
                    Scenario{"MirrorSetterDoesNothing",
                             kFieldCamera,
                             {"sim", "ignore", "CameraSetMirror"},
                             {"mirror-effect"}},
                    Scenario{"ExposureSetterDoesNothing",
                             kFieldCamera,
                             {"sim", "ignore", "CameraSetExposureTime"},
                             {"shutter-effect"}},
                    Scenario{"RotationSetterDoesNothing",
                             kFieldCamera,
                             {"sim", "ignore", "CameraSetRotate"},
                             {"rotate-effect"}}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// Unplugged after 5 frames and not back: the check that meets the unplug fails and says the
// camera left the list, once; the checks after it that need the camera are skipped for it, and
// none of them hangs.
TEST_F(CheckTest, AnUnplugIsSaidOnceAndTheChecksAfterItAreSkipped) {
  UseCameras(kFieldCamera);
  const ProcessResult run =
      Run({"--json", "sim", "faults", "--unplug-after", "5", "check", "--quick"});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  nlohmann::json summary;
  const auto outcomes = Outcomes(run.out, &summary);
  ASSERT_EQ(outcomes.size(), 19u) << run.out;
  for (const char* check : {"registers", "camera-list", "open-close", "grab-gray8", "grab-gray16",
                            "grab-bgr24", "region", "full-sensor"}) {
    EXPECT_EQ(outcomes.at(check), "PASS") << check;
  }
  EXPECT_EQ(outcomes.at("start-stop"), "FAIL");
  for (const char* check :
       {"pause-play", "close-uncollected", "grab-timeout", "stream", "parameters"}) {
    EXPECT_EQ(outcomes.at(check), "SKIP") << check;
  }
  int said = 0;
  for (const nlohmann::json& line : StepLines(run.out, "check")) {
    if (Mentions(line.value("detail", ""), "KS-FIELD has left the camera list")) ++said;
    if (line.value("outcome", "") == "SKIP") {
      EXPECT_EQ(line.value("detail", ""), "the camera left the list (see start-stop)") << line;
    }
  }
  EXPECT_EQ(said, 1) << run.out;
  EXPECT_EQ(summary["failed"], 1);
  EXPECT_LT(summary["seconds"].get<double>(), 10.0);
}

TEST_F(CheckTest, SimNeedsTheSimulatedLibraryAndValidWords) {
  const ProcessResult usage = Run({"sim", "ignore"});
  EXPECT_EQ(usage.exit_code, 2);
  EXPECT_TRUE(Mentions(usage.err, "needs the setter's name")) << usage.err;
  const ProcessResult unknown = Run({"sim", "explode"});
  EXPECT_EQ(unknown.exit_code, 2) << unknown.err;
  const ProcessResult camera = Run({"sim", "unplug", "--camera", "3"});
  EXPECT_EQ(camera.exit_code, 1);
  EXPECT_TRUE(Mentions(camera.err, "camera 3 of 2")) << camera.err;
}

// The faults as words: no "-1 ms" or "0 frames" for what the library's sentinels mean.
TEST_F(CheckTest, SimFaultsReadAsWords) {
  struct Case {
    std::vector<std::string> faults;
    std::string line;
  };
  const Case cases[] = {
      {{}, "sim: camera 1 first frame 1, unplug never, no stalls, no jitter"},
      {{"--unplug-after", "5", "--stall-every", "3", "--stall-ms", "20"},
       "sim: camera 1 first frame 1, unplug after 5 frames until a replug, handle dies, stall 20 "
       "ms every 3 frames, no jitter"},
      {{"--unplug-at", "100", "--unplug-for", "50", "--handle", "survives", "--jitter-ms", "2"},
       "sim: camera 1 first frame 1, unplug at 100 ms for 50 ms, handle survives, no stalls, "
       "jitter 2 ms"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.line);
    std::vector<std::string> arguments = {"sim", "faults", "--camera", "1"};
    arguments.insert(arguments.end(), each.faults.begin(), each.faults.end());
    const ProcessResult run = Run(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, each.line)) << run.out;
  }
}

// A run from a first frame number just below 2^32: the numbers cross the wrap and nothing is
// counted dropped.
TEST_F(CheckTest, CheckSequenceCrossesTheWrapWithoutDrops) {
  UseCameras(R"({"cameras": [{"name": "KS-WRAP", "width": 640, "height": 480, "frame_rate": 0}]})");
  const ProcessResult run = Run({"--json", "sim", "faults", "--first-frame", "4294967290", "start",
                                 "grab", "--async", "-n", "12", "--discard", "--check-sequence"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const auto summary = StepLines(run.out, "grab_summary");
  ASSERT_EQ(summary.size(), 1u) << run.out;
  EXPECT_EQ(summary[0]["dropped"], 0) << summary[0];
  EXPECT_EQ(summary[0]["out_of_order"], 0) << summary[0];
  EXPECT_EQ(summary[0]["last_number"], 5) << summary[0];
}

}  // namespace
}  // namespace kscli
