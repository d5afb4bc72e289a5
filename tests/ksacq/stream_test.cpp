// Streaming grabs: frames discarded or written on the writer's threads, the stream's statistics
// in the summary line and in JSON, timeouts counted, triggers fired once or at a rate.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "sim/camera/sim_control.h"
#include "tests/ksacq/ksacq_fixture.h"
#include "tests/ksacq/png_reader.h"
#include "tools/ksacq/output/frame_sequence.h"

namespace kscli {
namespace {

class StreamTest : public KsacqTest {};

bool HasPngFiles(const std::string& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".png") return true;
  }
  return false;
}

TEST_F(StreamTest, DiscardedStreamsWriteNothingAndReportTheirStatistics) {
  for (const std::vector<std::string>& output : {std::vector<std::string>{"--discard"}}) {
    SCOPED_TRACE(output.front());
    std::vector<std::string> arguments = {"--json", "--color-space", "BGR24", "grab", "-n", "4"};
    arguments.insert(arguments.end(), output.begin(), output.end());
    const ProcessResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto frames = StepLines(run.out, "grab");
    ASSERT_EQ(frames.size(), 4u);
    for (const nlohmann::json& frame : frames) EXPECT_FALSE(frame.contains("file")) << frame;
    const auto summary = StepLines(run.out, "grab_summary");
    ASSERT_EQ(summary.size(), 1u) << run.out;
    EXPECT_EQ(summary[0]["frames"], 4);
    EXPECT_EQ(summary[0]["bytes"], 4 * 1280 * 1024 * 3);
    EXPECT_EQ(summary[0]["timeouts"], 0);
    EXPECT_EQ(summary[0]["written"], false);
    // The rates count from the first frame, whose wait is left out: 3 frames in the stream's
    // time after it, which the first frame's time and the stream's make up with the rest.
    const double seconds = summary[0]["stream_ms"].get<double>() / 1000.0;
    ASSERT_GT(seconds, 0.0);
    EXPECT_GT(summary[0]["first_frame_ms"].get<double>(), 0.0);
    EXPECT_LE(summary[0]["first_frame_ms"].get<double>() + summary[0]["stream_ms"].get<double>(),
              summary[0]["elapsed_ms"].get<double>() + 0.002);
    // Rates to two decimals, of the time before it was rounded to microseconds: a rate worked
    // out again from the rounded time may differ by that rounding too.
    const double half_microsecond = 0.5e-6;
    const auto expect_rate = [&](const char* key, double amount) {
      const double rate = summary[0][key].get<double>();
      EXPECT_GE(rate, amount / (seconds + half_microsecond) - 0.0051) << key;
      EXPECT_LE(rate, amount / (seconds - half_microsecond) + 0.0051) << key;
    };
    expect_rate("fps", 3);
    expect_rate("mib_per_s", 3 * 3.75);
    EXPECT_FALSE(HasPngFiles(File("")));
  }
  const ProcessResult text = Run({"grab", "-n", "3", "--discard"});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_EQ(lines.size(), 2u) << text.out;
  EXPECT_EQ(lines[1].rfind("grab: 3 frames, 1280 x 1024 gray 8-bit, ", 0), 0u) << lines[1];
  for (const char* part : {" s, ", " fps, ", " MiB/s after the first frame (",
                           " ms), 0 timeouts, interval "
                           "min/median/p99/max ",
                           ": discarded"}) {
    EXPECT_TRUE(Mentions(lines[1], part)) << part;
  }
}

// -o -: the frames one after another on standard output, every line of text on standard error;
// raw, the samples a PNG of the same frame holds.
TEST_F(StreamTest, FramesGoToStandardOutputAsPngOrRawAndTheTextToStandardError) {
  options_.binary_stdout = true;
  struct Case {
    std::vector<std::string> open;
    size_t bytes_per_pixel;  // raw, all planes
  };
  for (const Case& each : {Case{{"--color-space", "BGR24"}, 3},
                           Case{{"--device", kMonoCamera, "--bits-per-channel", "12"}, 2}}) {
    SCOPED_TRACE(each.open.back());
    std::vector<std::string> png_run = each.open;
    png_run.insert(png_run.end(), {"--json", "grab", "-o", "-"});
    const ProcessResult png = Run(png_run);
    ASSERT_EQ(png.exit_code, 0) << png.err;
    const std::string png_file = File("from-stdout.png");
    std::ofstream(png_file, std::ios::binary) << png.out;
    const DecodedPng decoded = ReadPng(png_file);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(CheckPngStream(png_file, decoded.height * (1 + decoded.width * each.bytes_per_pixel)),
              "")
        << "one whole PNG and nothing after it";
    // The JSON went to standard error, with the frame and the summary.
    const std::vector<nlohmann::json> summary = StepLines(png.err, "grab_summary");
    ASSERT_EQ(summary.size(), 1u) << png.err;
    EXPECT_EQ(summary[0].value("output", ""), "stdout png");

    std::vector<std::string> raw_run = each.open;
    raw_run.insert(raw_run.end(), {"grab", "-n", "2", "-o", "-", "--raw"});
    const ProcessResult raw = Run(raw_run);
    ASSERT_EQ(raw.exit_code, 0) << raw.err;
    const size_t frame_bytes = size_t{decoded.width} * decoded.height * each.bytes_per_pixel;
    ASSERT_EQ(raw.out.size(), 2 * frame_bytes);
    // The first frame of an open is the same in both runs: the raw samples are the PNG's.
    const size_t sample_bytes = decoded.bit_depth / 8;
    size_t differing = 0;
    for (size_t i = 0; i < decoded.samples.size(); ++i) {
      uint32_t sample = 0;
      for (size_t b = 0; b < sample_bytes; ++b) {
        sample = (sample << 8) | static_cast<uint8_t>(raw.out[i * sample_bytes + b]);
      }
      if (sample != decoded.samples[i]) ++differing;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_TRUE(Mentions(raw.err, "2 frames raw to standard output")) << raw.err;
    EXPECT_TRUE(Mentions(raw.err, "open: ")) << raw.err;
  }
}

TEST_F(StreamTest, OutputNamesThatCannotBeMeantAreRefusedBeforeTheCameraOpens) {
  std::filesystem::create_directories(File("folder"));
  struct Case {
    std::vector<std::string> grab;
    std::string named;
  };
  const Case cases[] = {
      {{"-o", File("folder")}, "is a folder: give a file name in it"},
      {{"-n", "2", "-o", File("frame-%d.jpg")}, "does not end in .png"},
      {{"-o", File("frame")}, "does not end in .png"},
      {{"-o", File("a.png"), "--raw"}, "give -o - with it"},
      {{"-o", "-", "--discard"}, "not both"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.grab[1]);
    std::vector<std::string> arguments = {"grab"};
    arguments.insert(arguments.end(), each.grab.begin(), each.grab.end());
    const ProcessResult run = Run(arguments);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_TRUE(Mentions(run.err, each.named)) << run.err;
    EXPECT_EQ(run.out, "") << "no camera opened";
  }
  // A device takes the frames whatever its name; letter case aside, .png is .png.
#if !defined(_WIN32)
  EXPECT_EQ(Run({"grab", "-o", "/dev/null"}).exit_code, 0);
#endif
  EXPECT_EQ(Run({"grab", "-o", File("upper.PNG")}).exit_code, 0);
}

// The intervals between frames show a stream's stalls: a camera at 100 frames a second that
// holds back every third frame for 150 ms has its longest interval at the stall, not its median.
TEST_F(StreamTest, TheSummaryGivesTheIntervalsBetweenFramesRounded) {
  UseCameras(R"([{"name": "KS-STALL", "width": 320, "height": 240, "frame_rate": 100,
                  "faults": {"stall_every_frames": 3, "stall_ms": 150}}])");
  const ProcessResult run = Run({"--json", "start", "grab", "--async", "-n", "7", "--discard"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto summary = StepLines(run.out, "grab_summary");
  ASSERT_EQ(summary.size(), 1u) << run.out;
  const nlohmann::json& interval = summary[0]["interval_ms"];
  ASSERT_TRUE(interval.is_object()) << summary[0];
  EXPECT_LE(interval["min"].get<double>(), interval["median"].get<double>());
  EXPECT_LE(interval["median"].get<double>(), interval["p99"].get<double>());
  EXPECT_LE(interval["p99"].get<double>(), interval["max"].get<double>());
  EXPECT_GE(interval["max"].get<double>(), 150.0) << interval;
  EXPECT_LT(interval["median"].get<double>(), 150.0) << interval;

  // Times to the microsecond, rates to two decimals: no float with a tail of digits.
  auto decimals_at_most = [](const nlohmann::json& value, double scale) {
    const double scaled = value.get<double>() * scale;
    return std::fabs(scaled - std::round(scaled)) < 1e-6;
  };
  std::vector<nlohmann::json> floats = {summary[0]["elapsed_ms"]};
  for (const auto& [name, value] : interval.items()) floats.push_back(value);
  for (const nlohmann::json& frame : StepLines(run.out, "grab")) floats.push_back(frame["ms"]);
  for (const nlohmann::json& value : floats) {
    EXPECT_TRUE(decimals_at_most(value, 1000.0)) << value;
  }
  for (const char* rate : {"fps", "mib_per_s"}) {
    EXPECT_TRUE(decimals_at_most(summary[0][rate], 100.0)) << summary[0][rate];
  }

  // One frame has no interval.
  const ProcessResult one = Run({"--json", "grab", "--discard"});
  ASSERT_EQ(one.exit_code, 0) << one.err;
  const auto single = StepLines(one.out, "grab_summary");
  ASSERT_EQ(single.size(), 1u);
  EXPECT_FALSE(single[0].contains("interval_ms")) << single[0];
}

// Hardware triggers far faster than the grabs make frames that no grab collects: the step
// fails once more of them were dropped than --max-dropped allows, after its summary. The frames
// are turned a quarter and delivered as BGR24, so that each grab takes a few milliseconds and
// falls behind the triggers also where the trigger clock is coarse (under Wine a tick comes a
// millisecond or two after the last, as often as plain grabs go).
TEST_F(StreamTest, MaxDroppedFailsTheStepWhenMoreFramesWereDropped) {
  struct Case {
    const char* limit;
    int exit_code;
  };
  const Case cases[] = {{"0", 1}, {"1000000", 0}};
  for (const Case& each : cases) {
    SCOPED_TRACE(each.limit);
    const ProcessResult run =
        Run({"--json", "--color-space", "BGR24", "set", "rotate", "90", "--string", "set",
             "trigger_mode", "2", "trigger", "--rate", "20000", "grab", "-n", "8", "--discard",
             "--max-dropped", each.limit});
    EXPECT_EQ(run.exit_code, each.exit_code) << run.err;
    const auto summary = StepLines(run.out, "grab_summary");
    ASSERT_EQ(summary.size(), 1u) << "the summary comes first; --max-dropped reads the numbers";
    ASSERT_GT(summary[0]["dropped"].get<int64_t>(), 0) << summary[0];
    const auto failure = StepLines(run.out, "grab");
    const bool failed = !failure.empty() && failure.back().contains("error");
    EXPECT_EQ(failed, each.exit_code == 1) << run.out;
    if (failed) {
      EXPECT_TRUE(Mentions(failure.back()["error"].get<std::string>(),
                           "dropped, more than --max-dropped 0"))
          << failure.back();
      EXPECT_TRUE(Mentions(run.err, "more than --max-dropped 0")) << run.err;
    }
  }

  // A camera that makes a frame whenever one is asked for drops none, also across the 32-bit
  // wrap of its frame numbers: --max-dropped 0 passes.
  for (const char* first : {"1", "4294967290"}) {
    SCOPED_TRACE(first);
    const ProcessResult run =
        Run({"--json", "--device", kColorCamera, "sim", "faults", "--first-frame", first, "start",
             "grab", "--async", "-n", "12", "--discard", "--max-dropped", "0"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const auto summary = StepLines(run.out, "grab_summary");
    ASSERT_EQ(summary.size(), 1u) << run.out;
    EXPECT_EQ(summary[0]["dropped"], 0) << summary[0];
    EXPECT_EQ(summary[0]["frames"], 12) << summary[0];
  }
}

TEST_F(StreamTest, AOneFrameGrabGivesItsTimeNotARate) {
  const ProcessResult run = Run({"grab", "--discard"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string summary = Lines(run.out).back();
  EXPECT_TRUE(Mentions(summary, "grab: 1 frame, 1280 x 1024 gray 8-bit, ")) << summary;
  EXPECT_TRUE(Mentions(summary, " ms, 0 timeouts: discarded")) << summary;
  EXPECT_FALSE(Mentions(summary, "fps")) << summary;
  const ProcessResult json = Run({"--json", "grab", "--discard"});
  const auto objects = StepLines(json.out, "grab_summary");
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_FALSE(objects[0].contains("fps"));
  EXPECT_TRUE(objects[0].contains("elapsed_ms"));
}

// The frame number drawn in an 8-bit gray file, read as the grab step reads it.
std::optional<uint32_t> NumberInFile(const std::string& path) {
  const DecodedPng image = ReadPng(path);
  if (!image.ok || image.channels != 1 || image.bit_depth != 8) return std::nullopt;
  const std::vector<uint8_t> plane(image.samples.begin(), image.samples.end());
  uint32_t number = 0;
  if (KsSimReadFrameNumber(plane.data(), static_cast<int>(image.width),
                           static_cast<int>(image.height), 1, &number) != 0) {
    return std::nullopt;
  }
  return number;
}

TEST_F(StreamTest, WrittenFramesKeepTheirOrderAcrossTheWriterThreads) {
  const ProcessResult run =
      Run({"--json", "grab", "-n", "12", "-o", File("w/%02d.png"), "--check-sequence"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto frames = StepLines(run.out, "grab");
  ASSERT_EQ(frames.size(), 12u);
  std::optional<uint32_t> previous;
  for (size_t i = 0; i < frames.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "w/%02zu.png", i + 1);
    EXPECT_EQ(frames[i]["frame"], i + 1);
    EXPECT_EQ(frames[i]["file"], File(name));
    // File n holds the frame grabbed n-th: the number drawn in it is the one read at the grab.
    const std::optional<uint32_t> number = NumberInFile(File(name));
    ASSERT_TRUE(number) << name;
    EXPECT_EQ(frames[i]["number"], *number) << name;
    if (previous) {
      EXPECT_GT(*number, *previous) << name;
    }
    previous = number;
  }
}

TEST_F(StreamTest, TimeoutsAreCountedUpToTheGivenNumberThenFail) {
  // Hardware-trigger mode without a trigger: every grab times out.
  const std::vector<std::string> waiting = {"set", "trigger_mode", "2",
                                            "set", "grab_timeout", "30"};
  std::vector<std::string> arguments = waiting;
  arguments.insert(arguments.end(), {"grab", "--discard", "--max-timeouts", "2"});
  const ProcessResult run = Run(arguments);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Mentions(run.err, "grab of frame 1 failed: status 5322")) << run.err;

  // Triggers at a rate: the frames come, the timeouts before the first trigger are counted.
  arguments = waiting;
  arguments.insert(arguments.end(), {"set", "grab_timeout", "1000", "trigger", "--rate", "40",
                                     "grab", "-n", "5", "--discard", "--max-timeouts", "3"});
  arguments.insert(arguments.begin(), "--json");
  const ProcessResult triggered = Run(arguments);
  ASSERT_EQ(triggered.exit_code, 0) << triggered.err;
  const auto summary = StepLines(triggered.out, "grab_summary");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0]["frames"], 5);
  const auto stopped = StepLines(triggered.out, "trigger");
  ASSERT_EQ(stopped.size(), 2u) << "started, then stopped at the close";
  EXPECT_EQ(stopped[1]["stopped"], "hardware triggers");
  EXPECT_GE(stopped[1]["fired"].get<int>(), 5);
  EXPECT_EQ(stopped[1]["failed"], 0);
}

TEST_F(StreamTest, OneHardwareTriggerReleasesOneFrame) {
  const std::string file = File("one.png");
  const ProcessResult run =
      Run({"set", "trigger_mode", "2", "set", "grab_timeout", "2000", "trigger", "grab", "-o", file,
           "set", "grab_timeout", "50", "grab", "--discard"});
  EXPECT_EQ(run.exit_code, 1) << "the second grab has no trigger";
  EXPECT_TRUE(HasLine(run.out, "trigger: one hardware trigger sent")) << run.out;
  EXPECT_TRUE(ReadPng(file).ok);
  EXPECT_TRUE(Mentions(run.err, "status 5322")) << run.err;
}

TEST_F(StreamTest, SoftwareTriggersAtARateRunUntilStopped) {
  const ProcessResult run = Run({"trigger", "--software", "--rate", "50", "grab", "-n", "5",
                                 "--discard", "trigger", "--stop", "get", "shutter"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[1],
            "trigger: software triggers at 50 per second, until `trigger --stop` or the end");
  EXPECT_EQ(lines[3].rfind("trigger: ", 0), 0u) << lines[3];
  EXPECT_TRUE(Mentions(lines[3], " software triggers fired")) << lines[3];
  EXPECT_FALSE(Mentions(lines[3], "failed")) << lines[3];
  EXPECT_EQ(lines[4].rfind("shutter = ", 0), 0u) << "the steps after the stop run";
}

TEST_F(StreamTest, StepsThatNeedTheSimulatedLibrarySaySoOnAnotherLibrary) {
  kstest::ModuleRegistry registry;
  registry.sdk_path = KS_PARTIAL_CAMLIB_DIR;
  kstest::InstallModuleRegistry(registry, File("partial.reg"));
  options_.environment["KESTROLANE_REGISTRY"] = File("partial.reg");
  for (const std::vector<std::string>& step :
       {std::vector<std::string>{"grab", "--discard", "--check-sequence"},
        std::vector<std::string>{"trigger"}}) {
    SCOPED_TRACE(step.front());
    const ProcessResult run = Run(step);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(Mentions(run.err, "is not the simulated one")) << run.err;
    EXPECT_TRUE(Mentions(run.err, "simulated camera library only")) << run.err;
    EXPECT_EQ(run.out, "") << "no camera was opened";
  }
}

TEST(FrameSequenceTest, CountsGapsRepeatsAndUnreadableNumbers) {
  struct Case {
    const char* name;
    std::vector<std::optional<uint32_t>> numbers;
    int64_t dropped;
    int64_t out_of_order;
    int64_t unreadable;
  };
  const Case cases[] = {
      {"in order", {5, 6, 7, 8}, 0, 0, 0},
      {"gaps", {1, 3, 4, 10}, 1 + 5, 0, 0},
      {"repeat and back", {4, 4, 2, 5}, 2, 2, 0},
      {"unreadable in between", {1, std::nullopt, 3}, 1, 0, 1},
      {"across the 32-bit wrap", {4294967294u, 4294967295u, 0, 1}, 0, 0, 0},
      {"a gap across the wrap", {4294967295u, 2}, 2, 0, 0},
      {"back across the wrap", {1, 4294967295u}, 0, 1, 0},
      {"none readable", {std::nullopt, std::nullopt}, 0, 0, 2},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    ksacq::FrameSequence sequence;
    for (const auto& number : each.numbers) sequence.Add(number);
    EXPECT_EQ(sequence.dropped(), each.dropped);
    EXPECT_EQ(sequence.out_of_order(), each.out_of_order);
    EXPECT_EQ(sequence.unreadable(), each.unreadable);
  }
}

}  // namespace
}  // namespace kscli

namespace kscli {
namespace {

// The frame numbers come from the simulated library's reader of its chart's strip, in every
// format ksacq hands it (8-bit, 16-bit, a colour plane) and after the image is turned.
TEST_F(StreamTest, CheckSequenceReadsEveryFramesNumberAndCountsTheGaps) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"gray8", {}},
      {"gray16", {"--device", kMonoCamera, "--bits-per-channel", "12"}},
      {"bgr24", {"--color-space", "BGR24"}},
      {"rotated", {"set", "rotate", "90", "--string"}},
      {"mirrored", {"set", "horizontal_mirror_enable", "enable"}},
      {"async", {"start"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    std::vector<std::string> arguments = {"--json"};
    arguments.insert(arguments.end(), each.arguments.begin(), each.arguments.end());
    arguments.insert(arguments.end(), {"grab", "-n", "6", "--discard", "--check-sequence"});
    if (std::string(each.name) == "async") arguments.push_back("--async");
    const ProcessResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto frames = StepLines(run.out, "grab");
    ASSERT_EQ(frames.size(), 6u);
    int64_t gaps = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      ASSERT_TRUE(frames[i]["number"].is_number_integer()) << frames[i];
      if (i == 0) continue;
      const int64_t step =
          frames[i]["number"].get<int64_t>() - frames[i - 1]["number"].get<int64_t>();
      EXPECT_GE(step, 1) << "numbers go forward";
      gaps += step - 1;
    }
    const auto summary = StepLines(run.out, "grab_summary");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0]["unreadable"], 0);
    EXPECT_EQ(summary[0]["out_of_order"], 0);
    EXPECT_EQ(summary[0]["dropped"], gaps);
    EXPECT_EQ(summary[0]["first_number"], frames.front()["number"]);
    EXPECT_EQ(summary[0]["last_number"], frames.back()["number"]);
  }
  const ProcessResult text = Run({"grab", "-n", "3", "--discard", "--check-sequence"});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  EXPECT_TRUE(Mentions(Lines(text.out).back(), " dropped: discarded")) << text.out;
}

}  // namespace
}  // namespace kscli
