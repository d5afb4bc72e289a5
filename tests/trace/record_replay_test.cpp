// ksacq recorded through the trace library on the simulated cameras, then replayed from the
// trace: the same statuses and byte-identical images; a changed step is reported at the call
// where it changed; a trace cut short replays up to its last whole record.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/platform.h"
#include "tests/ksacq/ksacq_process.h"
#include "tests/support/registry_file.h"
#include "tools/trace/frame_book.h"
#include "tools/trace/trace_reader.h"
#include "tools/trace/trace_writer.h"

namespace {

using kscli::ProcessResult;

// Open, set, grabs in the three formats (gray 8, gray 16, colour), an information query; the
// camera is closed at the end.
const std::vector<std::string> kRun = {"--json",
                                       "--device",
                                       "KS-C1280",
                                       "set",
                                       "shutter",
                                       "20000",
                                       "grab",
                                       "-n",
                                       "2",
                                       "-o",
                                       "gray8-{n}.png",
                                       "set",
                                       "bits_per_channel",
                                       "12",
                                       "grab",
                                       "-o",
                                       "gray16.png",
                                       "set",
                                       "color_space",
                                       "BGR24",
                                       "set",
                                       "bits_per_channel",
                                       "8",
                                       "grab",
                                       "-o",
                                       "colour.png",
                                       "info",
                                       "device"};
const std::vector<std::string> kImages = {"gray8-1.png", "gray8-2.png", "gray16.png", "colour.png"};

std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(nlohmann::json::parse(line, nullptr, false));
  }
  return lines;
}

// Each step's line with what it answered: the step, its status, the image it made.
std::vector<std::string> Answers(const std::string& out) {
  std::vector<std::string> answers;
  for (const nlohmann::json& line : JsonLines(out)) {
    if (!line.is_object() || line.value("step", "") == "replay") continue;
    std::string answer = line.value("step", "?") + " " + std::to_string(line.value("status", -1));
    for (const char* key : {"width", "height", "channels", "bits", "frames", "error", "text"}) {
      if (line.contains(key)) answer += std::string(" ") + key + "=" + line[key].dump();
    }
    answers.push_back(answer);
  }
  return answers;
}

nlohmann::json ReplayLine(const std::string& out) {
  for (const nlohmann::json& line : JsonLines(out)) {
    if (line.is_object() && line.value("step", "") == "replay") return line;
  }
  return nlohmann::json();
}

class RecordReplayTest : public testing::Test {
 protected:
  RecordReplayTest() {
    kstest::ModuleRegistry registry;
    registry.sdk_path = KS_RECORDER_DIR;
    kstest::InstallModuleRegistry(registry, File("registry.reg"));
    options_.environment["KESTROLANE_REGISTRY"] = File("registry.reg");
    options_.environment["KESTROLANE_INTERFACE_PATH"] = std::nullopt;
    options_.environment["KESTROLANE_SIM_CAMERAS"] = std::nullopt;
    options_.environment["KESTROLANE_REPLAY_TRACE"] = std::nullopt;
    options_.environment["KESTROLANE_RECORD_FRAMES"] = std::nullopt;
    options_.environment["KESTROLANE_RECORD_LIMIT_KB"] = std::nullopt;
  }

  std::string File(const std::string& name) const { return scratch_.File(name); }

  ProcessResult Run(const std::vector<std::string>& arguments, bool recording) {
    kscli::ProcessOptions options = options_;
    options.environment["KESTROLANE_RECORD_LIBRARY"] =
        std::string(KS_CAMLIB_DIR) + platform::kPathSeparator + platform::kCameraLibraryFile;
    options.environment["KESTROLANE_RECORD_TRACE"] =
        recording ? std::optional<std::string>(File("run.kstrace")) : std::nullopt;
    // The grabs' files land beside the trace: every relative file name counts from here.
    std::vector<std::string> in_folder = arguments;
    for (size_t i = 0; i + 1 < in_folder.size(); ++i) {
      if (in_folder[i] == "-o") in_folder[i + 1] = File(in_folder[i + 1]);
    }
    return kscli::RunProgram(KS_KSACQ_PATH, in_folder, options);
  }

  ProcessResult Record() {
    // A recording never replaces a file unasked: each starts without one.
    std::filesystem::remove(File("run.kstrace"));
    const ProcessResult recorded = Run(kRun, true);
    EXPECT_EQ(recorded.exit_code, 0) << recorded.err;
    return recorded;
  }

  ProcessResult Replay(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"--json", "replay", File("run.kstrace")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return Run(arguments, false);
  }

  // The recorded number of the first call of `function` with `argument` at position `index`.
  uint64_t RecordedCall(const std::string& function, size_t index, uint64_t argument) {
    kstrace::Trace trace;
    std::string error;
    EXPECT_TRUE(kstrace::ReadTrace(File("run.kstrace"), &trace, &error)) << error;
    for (const kstrace::CallRecord& call : trace.calls) {
      if (trace.FunctionName(call.function) == function && call.params.size() > index &&
          call.params[index].value == argument) {
        return call.number;
      }
    }
    return 0;
  }

  kstest::ScratchDir scratch_;
  kscli::ProcessOptions options_;
};

TEST_F(RecordReplayTest, AReplayAnswersAsTheRecordingDid) {
  const ProcessResult recorded = Record();
  const std::filesystem::path again = File("again");
  const ProcessResult replayed = Replay({"--output-dir", again.string()});
  EXPECT_EQ(replayed.exit_code, 0) << replayed.out << replayed.err;
  const nlohmann::json report = ReplayLine(replayed.out);
  EXPECT_EQ(report.value("identical", false), true) << report.dump();
  EXPECT_GT(report.value("matched", 0), 30);
  EXPECT_EQ(report.value("matched", 0), report.value("recorded", -1));
  EXPECT_EQ(Answers(replayed.out), Answers(recorded.out));
  for (const std::string& image : kImages) {
    const std::string first = kstest::ReadFile(File(image));
    EXPECT_FALSE(first.empty()) << image;
    EXPECT_EQ(kstest::ReadFile((again / image).string()), first) << image << " differs";
  }
}

// One changed argument, and two steps in another order: the first call that went another way
// is reported with the recorded call, the call made instead, and the recorded call's number.
TEST_F(RecordReplayTest, AChangedStepIsReportedAtTheCallWhereItChanged) {
  Record();
  struct Case {
    std::string script;
    std::string function;  // the recorded call where the run must diverge
    size_t index;
    uint64_t argument;
    std::string what;
    std::string actual;  // in the text of the call made instead
  };
  const Case cases[] = {
      {"--device KS-C1280 set shutter 30000 grab -n 2 -o gray8-{n}.png", "CameraSetExposureTime", 1,
       0x40d3880000000000ull /* 20000.0 */, "argument 2 differs",
       "CameraSetExposureTime(1, 30000)"},
      {"--device KS-C1280 set bits_per_channel 12 set shutter 20000", "CameraSetExposureTime", 1,
       0x40d3880000000000ull, "another function", "CameraSetIspOutFormat(1, media=0x01100007)"},
  };
  for (const Case& c : cases) {
    kstest::WriteFile(File("script.txt"), "# one step changed\n" + c.script + "\n");
    const ProcessResult replayed = Replay({"--script", File("script.txt")});
    EXPECT_EQ(replayed.exit_code, 1) << c.script << "\n" << replayed.out;
    const nlohmann::json report = ReplayLine(replayed.out);
    ASSERT_TRUE(report.is_object()) << replayed.out << replayed.err;
    ASSERT_FALSE(report["divergences"].empty()) << report.dump();
    const nlohmann::json& first = report["divergences"][0];
    EXPECT_EQ(first.value("expected_call", 0u), RecordedCall(c.function, c.index, c.argument))
        << c.script;
    EXPECT_EQ(first.value("call", 0u), first.value("expected_call", 1u)) << c.script;
    EXPECT_EQ(first.value("what", ""), c.what) << c.script;
    EXPECT_NE(first.value("actual", "").find(c.actual), std::string::npos) << first.dump();
    EXPECT_NE(first.value("expected", "").find(c.function), std::string::npos) << first.dump();
    EXPECT_TRUE(report.value("stopped", false));
  }
  // In text, a grab that fails after the stop is put down to the stop, not to the camera.
  kstest::WriteFile(File("script.txt"), cases[0].script + "\n");
  const ProcessResult text =
      Run({"replay", File("run.kstrace"), "--script", File("script.txt")}, false);
  EXPECT_EQ(text.exit_code, 1) << text.out;
  EXPECT_NE(text.out.find("divergence at call"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("failures after the divergence follow from the stop"), std::string::npos)
      << text.out;
}

// A script's words as a shell reads them: `#` starts a comment only where a word starts, so a
// file name holding one keeps it; a script that is no ksacq command line is named in the error.
TEST_F(RecordReplayTest, AScriptIsReadAsAShellReadsItsWords) {
  Record();
  const std::filesystem::path again = File("again");
  kstest::WriteFile(File("script.txt"),
                    "# the recording's first grab\n"
                    "--device KS-C1280 set shutter 20000 grab -n 2 -o gray8#{n}.png  # named\n");
  Replay({"--script", File("script.txt"), "--output-dir", again.string()});
  for (const char* image : {"1", "2"}) {
    const std::string replayed =
        kstest::ReadFile((again / ("gray8#" + std::string(image) + ".png")).string());
    EXPECT_FALSE(replayed.empty()) << image;
    EXPECT_EQ(replayed, kstest::ReadFile(File("gray8-" + std::string(image) + ".png"))) << image;
  }

  kstest::WriteFile(File("bare.txt"), "--device #1 set shutter 20000\n");
  const ProcessResult bare =
      Run({"replay", File("run.kstrace"), "--script", File("bare.txt")}, false);
  EXPECT_EQ(bare.exit_code, 1);
  EXPECT_NE(bare.err.find("reading the steps of " + File("bare.txt")), std::string::npos)
      << bare.err;
  EXPECT_NE(bare.err.find("starts with #"), std::string::npos) << bare.err;
}

// Going on after a divergence: the changed call is answered as recorded and the run goes on;
// where the run leaves out recorded calls, the replay finds its place again further on.
TEST_F(RecordReplayTest, AReplayThatGoesOnReportsEveryDivergence) {
  Record();
  kstest::WriteFile(File("script.txt"),
                    "--device KS-C1280 set shutter 30000 --no-check grab -n 2 -o gray8-{n}.png\n");
  const ProcessResult replayed = Replay({"--script", File("script.txt"), "--go-on"});
  EXPECT_EQ(replayed.exit_code, 1);
  const nlohmann::json report = ReplayLine(replayed.out);
  ASSERT_TRUE(report.is_object()) << replayed.out << replayed.err;
  EXPECT_FALSE(report.value("stopped", true));
  ASSERT_EQ(report.value("divergence_count", 0), 2) << report.dump();
  EXPECT_EQ(report["divergences"][0].value("what", ""), "argument 2 differs");
  // The run closes the camera where the recording went on to other settings and grabs.
  EXPECT_EQ(report["divergences"][1].value("what", ""), "another function");
  EXPECT_NE(report["divergences"][1].value("actual", "").find("CameraUnInit"), std::string::npos);
  EXPECT_EQ(report.value("unmade", 1), 0);
  EXPECT_EQ(report.value("matched", 0), report.value("calls", -1) - 2);
}

// Any host replays through the environment alone; the library reports when it is unloaded.
TEST_F(RecordReplayTest, AnyHostCanReplayThroughTheEnvironment) {
  Record();
  options_.environment["KESTROLANE_REPLAY_TRACE"] = File("run.kstrace");
  std::vector<std::string> again = kRun;
  for (size_t i = 0; i + 1 < again.size(); ++i) {
    if (again[i] == "-o") again[i + 1] = "again-" + again[i + 1];
  }
  const ProcessResult replayed = Run(again, false);
  EXPECT_EQ(replayed.exit_code, 0) << replayed.err;
  EXPECT_NE(replayed.err.find("identical to the recording"), std::string::npos) << replayed.err;
  EXPECT_EQ(kstest::ReadFile(File("again-colour.png")), kstest::ReadFile(File("colour.png")));
}

// A host killed while writing: the trace's whole records replay, the first call past them is
// the divergence, and it says the trace is cut off.
TEST_F(RecordReplayTest, ATruncatedTraceReplaysUpToItsLastWholeRecord) {
  Record();
  const std::string whole = kstest::ReadFile(File("run.kstrace"));
  kstest::WriteFile(File("run.kstrace"), whole.substr(0, whole.size() * 2 / 3));
  kstrace::Trace trace;
  std::string error;
  ASSERT_TRUE(kstrace::ReadTrace(File("run.kstrace"), &trace, &error)) << error;
  ASSERT_TRUE(trace.truncated());
  const ProcessResult replayed = Replay();
  EXPECT_EQ(replayed.exit_code, 1);
  const nlohmann::json report = ReplayLine(replayed.out);
  ASSERT_TRUE(report.is_object()) << replayed.out << replayed.err;
  EXPECT_EQ(report.value("matched", 0u), trace.calls.size());
  EXPECT_TRUE(report.value("truncated", false));
  ASSERT_FALSE(report["divergences"].empty());
  EXPECT_EQ(report["divergences"][0].value("call", 0u), trace.calls.size() + 1);
  EXPECT_NE(report["divergences"][0].value("what", "").find("cut off"), std::string::npos);
}

// What the recording keeps: every frame, none, or every N-th; and the size limit stops it
// with a note while the run goes on.
TEST_F(RecordReplayTest, FramesAndSizeFollowTheSettings) {
  struct Case {
    const char* frames;
    const char* limit_kb;
    int kept;  // of the four frames; -1: not checked
    bool stopped;
  };
  for (const Case& c : {Case{"none", nullptr, 0, false}, Case{"2", nullptr, 2, false},
                        Case{"all", "32", -1, true}}) {
    options_.environment["KESTROLANE_RECORD_FRAMES"] = c.frames;
    options_.environment["KESTROLANE_RECORD_LIMIT_KB"] =
        c.limit_kb ? std::optional<std::string>(c.limit_kb) : std::nullopt;
    Record();
    const ProcessResult stats = Run({"--json", "trace", "stats", File("run.kstrace")}, false);
    ASSERT_EQ(stats.exit_code, 0) << stats.err;
    const nlohmann::json line = JsonLines(stats.out).at(0);
    EXPECT_EQ(line.value("frames", 0), c.stopped ? line.value("frames", 0) : 4) << c.frames;
    if (c.kept >= 0) {
      EXPECT_EQ(line.value("frames_kept", -1), c.kept) << c.frames;
    }
    EXPECT_EQ(line.value("stopped", false), c.stopped) << c.frames;
    if (c.stopped) {
      EXPECT_LE(std::filesystem::file_size(File("run.kstrace")), 32u << 10);
    }
  }
}

// The trace library named as the library to record, itself or a copy of it: it would forward
// each call to itself until the stack ran out. It refuses at its first call, naming the
// setting, and answers as it does without a library to record.
TEST_F(RecordReplayTest, ATraceLibraryRecordingItselfRefuses) {
  const std::string itself =
      std::string(KS_RECORDER_DIR) + platform::kPathSeparator + platform::kCameraLibraryFile;
  const std::string copy = File(platform::kCameraLibraryFile);
  std::filesystem::copy_file(itself, copy);
  for (const std::string& library : {itself, copy}) {
    kscli::ProcessOptions options = options_;
    options.environment["KESTROLANE_RECORD_LIBRARY"] = library;
    options.environment["KESTROLANE_RECORD_TRACE"] = File("self.kstrace");
    const ProcessResult run =
        kscli::RunProgram(KS_KSACQ_PATH, {"--device", "KS-C1280", "get", "shutter"}, options);
    EXPECT_EQ(run.exit_code, 1) << library << "\n" << run.err;
    EXPECT_NE(run.err.find("KESTROLANE_RECORD_LIBRARY (RecordLibrary) names " + library +
                           ", a trace library"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(File("self.kstrace")));
  }
}

// A host that exits at once after its calls, closing nothing: the records still queued for
// the writer thread reach the file all the same, and the process ends without waiting on it.
TEST_F(RecordReplayTest, AHostThatExitsAbruptlyLeavesEveryRecord) {
  kscli::ProcessOptions options = options_;
  options.environment["KESTROLANE_RECORD_LIBRARY"] =
      std::string(KS_CAMLIB_DIR) + platform::kPathSeparator + platform::kCameraLibraryFile;
  options.environment["KESTROLANE_RECORD_TRACE"] = File("abrupt.kstrace");
  const std::string library =
      std::string(KS_RECORDER_DIR) + platform::kPathSeparator + platform::kCameraLibraryFile;
  constexpr int kCalls = 3000;
  const ProcessResult run =
      kscli::RunProgram(KS_ABRUPT_HOST, {library, std::to_string(kCalls)}, options);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  kstrace::Trace trace;
  std::string error;
  ASSERT_TRUE(kstrace::ReadTrace(File("abrupt.kstrace"), &trace, &error)) << error;
  EXPECT_FALSE(trace.truncated()) << trace.tail;
  ASSERT_EQ(trace.calls.size(), size_t{kCalls} + 1);  // the SDK's start and every query
  EXPECT_EQ(trace.FunctionName(trace.calls.back().function), "CameraGetMirror");
  EXPECT_EQ(trace.calls.back().number, uint64_t{kCalls} + 1);
}

// `trace show` of a hostile trace: a note with escape sequences and a call with a large
// array print as a few escaped lines, not as the terminal's commands or a flood.
TEST_F(RecordReplayTest, ShowEscapesTheTraceAndBoundsItsArrays) {
  kstrace::StartRecord start;
  start.version = kstrace::kFormatVersion;
  start.frames = "all";
  start.functions = {"CameraSetDenoise3DParams"};
  kstrace::TraceWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(File("hostile.kstrace"), start, {}, &error)) << error;
  writer.Append(kstrace::RecordKind::kNote,
                kstrace::EncodeNote({"\x1b]52;c;cHduZWQ=\x07key", "\x1b[2Jtext"}));
  std::vector<uint8_t> call;
  kstrace::ByteWriter w(call);
  w.Put<uint64_t>(1);
  w.Put<uint32_t>(1);
  w.Put<uint64_t>(0);
  w.Put<uint64_t>(0);
  w.Put<uint16_t>(0);
  w.Put<uint8_t>(1);
  w.Put(static_cast<uint8_t>(kstrace::ValueType::kFloat32));
  w.Put<uint8_t>(kstrace::kPointer | kstrace::kIn);
  w.Put<uint64_t>(0x1000);
  const std::vector<uint8_t> weights(1u << 20);
  kstrace::PutBlock(w, weights.data(), static_cast<uint32_t>(weights.size()), true);
  w.Put<int32_t>(0);
  writer.Append(kstrace::RecordKind::kCall, call);
  writer.Close();

  const ProcessResult shown =
      Run({"trace", "show", File("hostile.kstrace"), "--max-elements", "2"}, false);
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("note \\x1b]52;c;cHduZWQ=\\x07key: \\x1b[2Jtext"), std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("CameraSetDenoise3DParams([0, 0, ... 262142 more]) = 0"),
            std::string::npos)
      << shown.out;
  EXPECT_LT(shown.out.size(), 1000u);
}

// A trace from elsewhere whose note names a library that acts when loaded: the replay loads
// the interface of its own command line, names what it left out, and never loads the library;
// a script that names it fares the same.
TEST_F(RecordReplayTest, AReplayLoadsNothingTheTraceNames) {
  kstrace::StartRecord start;
  start.version = kstrace::kFormatVersion;
  start.frames = "all";
  kstrace::TraceWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(File("planted.kstrace"), start, {}, &error)) << error;
  const nlohmann::json words = {"--interface", KS_PLANTED_LIBRARY, "list"};
  writer.Append(kstrace::RecordKind::kNote, kstrace::EncodeNote({"ksacq.arguments", words.dump()}));
  writer.Close();
  kstest::WriteFile(File("script.txt"),
                    std::string("--interface ") + KS_PLANTED_LIBRARY + " list\n");
  options_.environment["KS_PLANTED_WITNESS"] = File("witness");
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"--script", File("script.txt")}}) {
    std::vector<std::string> arguments = {"replay", File("planted.kstrace")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const ProcessResult replayed = Run(arguments, false);
    EXPECT_FALSE(std::filesystem::exists(File("witness"))) << "the planted library was loaded";
    EXPECT_NE(replayed.out.find(std::string("left out of the recorded command line: --interface ") +
                                KS_PLANTED_LIBRARY),
              std::string::npos)
        << replayed.out << replayed.err;
    // The list made calls the trace does not have: no run that differs reads as identical.
    EXPECT_EQ(replayed.exit_code, 1) << replayed.out;
    EXPECT_EQ(replayed.out.find("identical to the recording"), std::string::npos) << replayed.out;
  }
}

// A script with no steps says so, instead of that it cannot be read.
TEST_F(RecordReplayTest, AnEmptyScriptIsSaidToHoldNoSteps) {
  Record();
  kstest::WriteFile(File("empty.txt"), "# nothing but a comment\n");
  const ProcessResult replayed =
      Run({"replay", File("run.kstrace"), "--script", File("empty.txt")}, false);
  EXPECT_EQ(replayed.exit_code, 1);
  EXPECT_NE(replayed.err.find("holds no steps"), std::string::npos) << replayed.err;
}

// Frames the writer had no room for are counted by stats, not listed as notes.
TEST_F(RecordReplayTest, StatsCountsTheFramesLeftOut) {
  kstrace::StartRecord start;
  start.version = kstrace::kFormatVersion;
  start.frames = "all";
  kstrace::TraceWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(File("dropped.kstrace"), start, {}, &error)) << error;
  for (const char* call : {"call 7", "call 9"}) {
    writer.Append(kstrace::RecordKind::kNote,
                  kstrace::EncodeNote({kstrace::kFrameDroppedNoteKey, call}));
  }
  writer.Close();
  const ProcessResult stats = Run({"trace", "stats", File("dropped.kstrace")}, false);
  EXPECT_EQ(stats.exit_code, 0) << stats.err;
  EXPECT_NE(stats.out.find("; 2 frames or images left out (the writer fell behind)"),
            std::string::npos)
      << stats.out;
  EXPECT_EQ(stats.out.find("call 7"), std::string::npos) << stats.out;
  const ProcessResult json = Run({"--json", "trace", "stats", File("dropped.kstrace")}, false);
  EXPECT_EQ(JsonLines(json.out).at(0).value("frames_dropped", 0), 2) << json.out;
}

TEST_F(RecordReplayTest, NoTraceIsAUsageProblemWithACause) {
  kstest::WriteFile(File("bogus.kstrace"), "bogus");
  for (const std::string step : {"trace", "replay"}) {
    std::vector<std::string> arguments = {step};
    if (step == "trace") arguments.push_back("stats");
    arguments.push_back(File("bogus.kstrace"));
    const ProcessResult result = Run(arguments, false);
    EXPECT_EQ(result.exit_code, 1) << step;
    EXPECT_NE(result.err.find("no camera library trace"), std::string::npos) << result.err;
  }
}

}  // namespace

// A recording in which the camera leaves after its first frame: show names each failure's
// status and gives the output format in hex; stats lists the failed calls, bounded.
TEST_F(RecordReplayTest, FailedCallsAreNamedAndListed) {
  kstest::WriteFile(File("cameras.json"),
                    R"({"cameras": [{"name": "KS-C1280", "faults": {"unplug_after_frames": 1}}]})");
  options_.environment["KESTROLANE_SIM_CAMERAS"] = File("cameras.json");
  std::filesystem::remove(File("run.kstrace"));
  Run({"--device", "KS-C1280", "set", "color_space", "BGR24", "grab", "-n", "3", "--discard"},
      true);
  kstrace::Trace trace;
  std::string error;
  ASSERT_TRUE(kstrace::ReadTrace(File("run.kstrace"), &trace, &error)) << error;
  std::vector<std::string> failed;
  std::string format;
  for (const kstrace::CallRecord& call : trace.calls) {
    const std::string function = trace.FunctionName(call.function);
    if (function == "CameraSetIspOutFormat" && format.empty()) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08x", static_cast<uint32_t>(call.params.at(1).value));
      format = hex;
    }
    if (call.status != 0) failed.push_back("#" + std::to_string(call.number) + " " + function);
  }
  ASSERT_FALSE(format.empty()) << "no output format was set";
  ASSERT_GE(failed.size(), 2u) << "the unplug made no call fail";

  const ProcessResult shown = Run({"trace", "show", File("run.kstrace")}, false);
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_NE(shown.out.find("CameraSetIspOutFormat(1, media=" + format + ") = 0"), std::string::npos)
      << shown.out;
  const ProcessResult stats = Run({"trace", "stats", File("run.kstrace")}, false);
  const ProcessResult bounded =
      Run({"trace", "stats", File("run.kstrace"), "--max-elements", "1"}, false);
  struct Case {
    const char* what;
    const std::string& out;
    std::string line;
    bool present;
  };
  // The show line of the first failed call, from its number to the end of the line.
  const std::string number = failed[0].substr(0, failed[0].find(' '));
  const size_t at = shown.out.find("\n" + number + " t");
  const std::string first_failure =
      at == std::string::npos ? ""
                              : shown.out.substr(at + 1, shown.out.find('\n', at + 1) - at - 1);
  const std::string more = "failed: ... " + std::to_string(failed.size() - 1) + " more";
  const Case cases[] = {
      {"show names the status", first_failure, ") = -27 (device lost)", true},
      {"stats lists the first", stats.out, "failed: " + failed[0] + " = -27 (device lost)", true},
      {"stats lists the last", stats.out, "failed: " + failed.back() + " = -27 (device lost)",
       true},
      {"stats lists all", stats.out, "failed: ...", false},
      {"bounded lists the first", bounded.out, "failed: " + failed[0] + " = -27", true},
      {"bounded leaves the second", bounded.out, "failed: " + failed[1] + " =", false},
      {"bounded counts the rest", bounded.out, more, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.out.find(c.line) != std::string::npos, c.present)
        << c.what << ": " << c.line << "\n"
        << c.out;
  }

  const ProcessResult json =
      Run({"--json", "trace", "stats", File("run.kstrace"), "--max-elements", "1"}, false);
  const nlohmann::json line = JsonLines(json.out).at(0);
  EXPECT_EQ(line.value("failed_calls", 0u), failed.size()) << json.out;
  ASSERT_EQ(line["failed"].size(), 1u) << json.out;
  EXPECT_EQ("#" + std::to_string(line["failed"][0].value("call", 0)) + " " +
                line["failed"][0].value("function", ""),
            failed[0]);
  EXPECT_EQ(line["failed"][0].value("status_text", ""), "-27 (device lost)") << json.out;
}
