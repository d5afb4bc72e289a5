// A grab that ends before its last frame (a signal, a frame that cannot be written, a frame
// that cannot be held in memory) finishes what it handed over, leaves no temporary file and no
// file after the last one it reports, prints its summary and exits with a status that says why.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/ksacq/ksacq_fixture.h"
#include "tests/ksacq/png_reader.h"

namespace kscli {
namespace {

// Frames large enough that encoding them takes longer than grabbing them: the writers are busy
// when the grab is stopped.
constexpr const char* kBigCamera =
    R"({"cameras": [{"name": "Big", "width": 2448, "height": 2048, "color": true}]})";

// Frames 1 to `count` as "<n>.png", sorted as kstest::FileNames sorts them.
std::vector<std::string> NumberedFiles(int64_t count) {
  std::vector<std::string> names;
  for (int64_t n = 1; n <= count; ++n) names.push_back(std::to_string(n) + ".png");
  std::sort(names.begin(), names.end());
  return names;
}

class GrabEndingTest : public KsacqTest {};

TEST_F(GrabEndingTest, AStopSignalEndsTheGrabWithItsSummaryAndNoTemporaryFile) {
  UseCameras(kBigCamera);
  struct Case {
    int signal;
    const char* name;
    int exit_code;
    bool json;
  };
  const Case cases[] = {{SIGINT, "SIGINT", 130, false}, {SIGTERM, "SIGTERM", 143, true}};
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string folder = File(std::string("stop-") + each.name);
    std::filesystem::create_directories(folder);
    // Sent once the second file is there: frames are being written.
    options_.while_running = [&](long pid) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!std::filesystem::exists(folder + "/2.png")) {
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "no file appeared";
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ::kill(static_cast<pid_t>(pid), each.signal);
    };
    std::vector<std::string> arguments = {"--color-space",   "BGR24", "grab", "-n", "100000", "-o",
                                          folder + "/%d.png"};
    if (each.json) arguments.insert(arguments.begin(), "--json");
    const ProcessResult run = Run(arguments);
    options_.while_running = nullptr;
    EXPECT_EQ(run.exit_code, each.exit_code) << run.out << run.err;

    const std::vector<std::string> names = kstest::FileNames(folder);
    const auto written = static_cast<int64_t>(names.size());
    EXPECT_GE(written, 2);
    EXPECT_EQ(names, NumberedFiles(written)) << "frames 1 to n, and no temporary file";
    EXPECT_TRUE(ReadPng(folder + "/" + std::to_string(written) + ".png").ok);
    const std::string last = folder + "/" + std::to_string(written) + ".png";
    if (each.json) {
      const std::vector<nlohmann::json> summary = StepLines(run.out, "grab_summary");
      ASSERT_EQ(summary.size(), 1u) << run.out;
      EXPECT_EQ(summary[0]["stopped_by"], each.name);
      EXPECT_EQ(summary[0]["files_written"], written);
      EXPECT_EQ(summary[0]["last_file"], last);
      EXPECT_EQ(StepLines(run.out, "grab").size(), static_cast<size_t>(written));
    } else {
      const std::vector<std::string> lines = Lines(run.out);
      ASSERT_EQ(lines.size(), 2u) << run.out;
      EXPECT_EQ(lines[0].rfind("open: Big", 0), 0u) << lines[0];
      EXPECT_TRUE(Mentions(
          lines[1], ": " + folder + "/1.png .. " + last + "; stopped by " + each.name + " after "))
          << lines[1];
    }
  }
}

// A grab awaiting a trigger that never comes would wait out its whole grab timeout inside the
// module: the stop signal ends it at once all the same, with the summary so far.
TEST_F(GrabEndingTest, AStopSignalEndsAGrabThatAwaitsAFrame) {
  struct Case {
    const char* name;
    int signal;
    int exit_code;
    std::vector<std::string> grab;  // after the trigger mode and the timeout are set
  };
  const Case cases[] = {
      {"grab", SIGINT, 130, {"trigger", "grab", "-n", "2", "--discard"}},
      {"asynchronous grab",
       SIGTERM,
       143,
       {"start", "trigger", "grab", "--async", "-n", "2", "--discard"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    std::vector<std::string> arguments = {"--json", "set",          "trigger_mode", "2",
                                          "set",    "grab_timeout", "20000"};
    arguments.insert(arguments.end(), each.grab.begin(), each.grab.end());
    // Once the first frame (the one trigger's) is reported, the second is awaited.
    options_.signal_on_output =
        ProcessOptions::SignalOnOutput{"\"frame\":1,", each.signal, std::chrono::milliseconds(200)};
    const ProcessResult run = Run(arguments);
    options_.signal_on_output.reset();
    EXPECT_EQ(run.exit_code, each.exit_code) << run.out << run.err;
    EXPECT_GE(run.signal_to_exit_ms, 0.0) << "the first frame never came: " << run.out << run.err;
    // Far below the 20 s the module would wait for the frame.
    EXPECT_LT(run.signal_to_exit_ms, 10000.0);
    const std::vector<nlohmann::json> summary = StepLines(run.out, "grab_summary");
    ASSERT_EQ(summary.size(), 1u) << run.out;
    EXPECT_EQ(summary[0].value("frames", -1), 1) << summary[0];
    EXPECT_EQ(summary[0].value("awaited_frame", -1), 2) << summary[0];
    EXPECT_EQ(summary[0].value("stopped_by", ""), each.signal == SIGINT ? "SIGINT" : "SIGTERM");
    EXPECT_FALSE(Mentions(run.err, "grab_timeout")) << "no advice to wait longer: " << run.err;
  }
}

// The same while frames are written: the frames in hand are finished before ksacq ends.
TEST_F(GrabEndingTest, AStopSignalWhileAFrameIsAwaitedFinishesTheFilesInHand) {
  const std::string folder = File("triggered");
  std::filesystem::create_directories(folder);
  options_.while_running = [&](long pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!std::filesystem::exists(folder + "/1.png") &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(static_cast<pid_t>(pid), SIGINT);
  };
  const auto started = std::chrono::steady_clock::now();
  const ProcessResult run = Run({"set", "trigger_mode", "2", "set", "grab_timeout", "20000",
                                 "trigger", "grab", "-n", "3", "-o", folder + "/%d.png"});
  const auto took = std::chrono::steady_clock::now() - started;
  options_.while_running = nullptr;
  EXPECT_EQ(run.exit_code, 130) << run.out << run.err;
  EXPECT_LT(took, std::chrono::seconds(15)) << "waited for the frame";
  EXPECT_TRUE(Mentions(run.out, ": " + folder +
                                    "/1.png; stopped by SIGINT after 1 of 3 frames, while frame "
                                    "2 was awaited"))
      << run.out;
  EXPECT_EQ(kstest::FileNames(folder), NumberedFiles(1)) << "1.png whole, no temporary file";
  EXPECT_TRUE(ReadPng(folder + "/1.png").ok);
}

TEST_F(GrabEndingTest, AFailedFrameEndsTheGrabAndNoLaterFileAppears) {
  UseCameras(kBigCamera);
  const std::string folder = File("out");
  std::filesystem::create_directories(folder);
  // Frame 3 fails once its first bytes go out, while the writers have later frames in hand.
  std::filesystem::create_symlink("/dev/full", folder + "/3.png");
  const ProcessResult run =
      Run({"--color-space", "BGR24", "grab", "-n", "12", "-o", folder + "/%d.png"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_TRUE(Mentions(run.err, "writing frame 3 failed")) << run.err;
  EXPECT_TRUE(Mentions(run.out, ": " + folder + "/1.png .. " + folder +
                                    "/2.png; frame 3 could not be written, nor any after it"))
      << run.out;
  EXPECT_EQ(kstest::FileNames(folder), NumberedFiles(3))
      << "1.png, 2.png and the link 3.png; nothing later";
}

TEST_F(GrabEndingTest, AFrameBeyondTheMemoryLimitIsAnErrorNotAHang) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' runtimes cannot start under an address-space limit";
#endif
  UseCameras(R"({"cameras": [{"name": "Big", "width": 4096, "height": 3072, "color": true}]})");
  const std::string folder = File("out");
  std::filesystem::create_directories(folder);
  // Room for the program and a frame or two of 36 MiB, not for the writers' copies of several.
  options_.address_space_limit = 300L << 20;
  const ProcessResult run =
      Run({"--color-space", "BGR24", "grab", "-n", "6", "-o", folder + "/%d.png"});
  ASSERT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.exit_code << run.err;
  const std::vector<std::string> names = kstest::FileNames(folder);
  if (run.exit_code == 1) {
    // Whichever allocation fails first (it depends on the writer threads, one per processor):
    // the writers' copy of a frame, an encoder's memory, or the camera library's own frame, which
    // the interface answers as a grab that got no frame.
    const bool holding = Mentions(run.err, "not enough memory to hold frame");
    const bool encoding = Mentions(run.err, "not enough memory to encode it");
    if (holding || encoding) {
      EXPECT_TRUE(Mentions(run.err, "free memory, raise the process's memory limit")) << run.err;
      if (holding) {
        EXPECT_TRUE(Mentions(run.err, "37748736 bytes")) << run.err;
      }
      EXPECT_TRUE(Mentions(run.out, "could not be written, nor any after it"))
          << run.out << run.err;
    } else {
      EXPECT_TRUE(Mentions(run.err, "grab of frame")) << run.err;
    }
  } else {
    RecordProperty("all_written_under_the_limit", 1);
  }
  EXPECT_EQ(names, NumberedFiles(static_cast<int64_t>(names.size()))) << "no temporary file";
}

}  // namespace
}  // namespace kscli
