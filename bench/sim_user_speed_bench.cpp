// The simulated camera library as a user feels it, at 640 × 480, 2448 × 2048 and 5472 × 3648:
// a monochrome camera delivered as BGR24 against a colour camera and against GStreamer's test
// source making BGR frames of the same size (gst-launch-1.0 videotestsrc ! fakesink, run in the
// same program between the other measurements); and the first frame after an open against the
// frames that follow. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/camera_frames.h"
#include "bench/child_process.h"
#include "bench/median_recorder.h"
#include "bench/ratio_lines.h"
#include "camlib/camera_api.h"
#include "sim/camera/sim_control.h"

namespace {

constexpr uint32_t kFrameWaitMs = 5000;

struct Size {
  int32_t width;
  int32_t height;
};
constexpr Size kVga{640, 480};
constexpr Size k5Mp{2448, 2048};
constexpr Size k20Mp{5472, 3648};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "sim_user_speed_bench: %s\n", what.c_str());
  std::exit(1);
}

// One camera of that size and kind, delivering frames on demand, as the library's only camera.
void ConfigureCamera(Size size, bool colour) {
  const std::string json = R"({"cameras": [{"name": "BENCH", "serial": "1", "color": )" +
                           std::string(colour ? "true" : "false") +
                           R"(, "sensor_bits": 8, "media_bits": [8], "frame_rate": 0, "width": )" +
                           std::to_string(size.width) + R"(, "height": )" +
                           std::to_string(size.height) + "}]}";
  if (KsSimConfigure(json.c_str()) != kSimConfigLoaded) Fail("the camera does not configure");
  KsSimLogEnable(0);
}

CameraHandle OpenPlaying(uint32_t format) {
  CameraDeviceInfo record{};
  int count = 1;
  CameraHandle handle = 0;
  if (CameraEnumerateDevice(&record, &count) != 0 || count != 1 ||
      CameraInit(&record, -1, -1, &handle) != 0 || CameraSetIspOutFormat(handle, format) != 0 ||
      CameraPlay(handle) != 0) {
    Fail("cannot open the camera");
  }
  return handle;
}

bool Frame(CameraHandle handle, uint8_t* out) {
  return ksbench::ProcessedFrame(handle, out, kFrameWaitMs);
}

std::vector<uint8_t> OutputBuffer(Size size) {
  return std::vector<uint8_t>(static_cast<size_t>(size.width) * size.height * 3, 1);
}

// Frames of a camera that has been playing for a while.
void BM_Frames(benchmark::State& state, Size size, bool colour, uint32_t format) {
  ConfigureCamera(size, colour);
  const CameraHandle handle = OpenPlaying(format);
  std::vector<uint8_t> out = OutputBuffer(size);
  ksbench::TimeProcessedFrames(state, handle, out.data(), kFrameWaitMs);
  CameraUnInit(handle);
}

// From the open of a camera the library has not opened before to its first processed frame.
void BM_FirstFrame(benchmark::State& state, Size size, bool colour, uint32_t format) {
  std::vector<uint8_t> out = OutputBuffer(size);
  for (auto _ : state) {
    ConfigureCamera(size, colour);  // a fresh camera: nothing of an earlier open is kept
    const auto start = std::chrono::steady_clock::now();
    const CameraHandle handle = OpenPlaying(format);
    const bool ok = Frame(handle, out.data());
    const auto end = std::chrono::steady_clock::now();
    CameraUnInit(handle);
    if (!ok) {
      state.SkipWithError("no frame");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

// GStreamer's test source making BGR frames of the size, into a sink that drops them. Time per
// frame from the pipeline's own running time, so that starting the program does not count; the
// first frame is made before the pipeline runs and is not counted either.
void BM_VideoTestSrc(benchmark::State& state, Size size) {
  if (!HaveProgram("gst-launch-1.0")) {
    state.SkipWithError(
        "gst-launch-1.0 is missing: install gstreamer1.0-tools gstreamer1.0-plugins-base");
    return;
  }
  const double frame_bytes = 3.0 * size.width * size.height;
  const int frames = std::clamp(static_cast<int>(400e6 / frame_bytes), 20, 1000) + 1;
  const std::string command =
      "LC_ALL=C gst-launch-1.0 videotestsrc num-buffers=" + std::to_string(frames) +
      " ! video/x-raw,format=BGR,width=" + std::to_string(size.width) +
      ",height=" + std::to_string(size.height) + " ! fakesink";
  for (auto _ : state) {
    const ChildRun run = RunChild(command);
    // "Execution ended after H:MM:SS.NNNNNNNNN"
    const size_t at = run.output.find("Execution ended after ");
    unsigned hours = 0, minutes = 0;
    double seconds = 0;
    if (run.exit_code != 0 || at == std::string::npos ||
        std::sscanf(run.output.c_str() + at, "Execution ended after %u:%u:%lf", &hours, &minutes,
                    &seconds) != 3) {
      state.SkipWithError(("gst-launch-1.0 failed: " + run.output).c_str());
      break;
    }
    const double running = hours * 3600.0 + minutes * 60.0 + seconds;
    state.SetIterationTime(running / (frames - 1));
  }
  ksbench::ReportFrameRate(state);
}

constexpr int kRepetitions = 5;

#define KS_SPEED_BENCHMARK(fn, name, ...)  \
  BENCHMARK_CAPTURE(fn, name, __VA_ARGS__) \
      ->Unit(benchmark::kMillisecond)      \
      ->UseRealTime()                      \
      ->MinTime(0.5)                       \
      ->Repetitions(kRepetitions)          \
      ->ReportAggregatesOnly(true)
#define KS_TIMED_BENCHMARK(fn, name, iterations, ...) \
  BENCHMARK_CAPTURE(fn, name, __VA_ARGS__)            \
      ->Unit(benchmark::kMillisecond)                 \
      ->UseManualTime()                               \
      ->Iterations(iterations)                        \
      ->Repetitions(kRepetitions)                     \
      ->ReportAggregatesOnly(true)

KS_SPEED_BENCHMARK(BM_Frames, mono_bgr24_vga, kVga, false, kOutputBgr24);
KS_SPEED_BENCHMARK(BM_Frames, colour_bgr24_vga, kVga, true, kOutputBgr24);
KS_TIMED_BENCHMARK(BM_VideoTestSrc, vga, 1, kVga);
KS_SPEED_BENCHMARK(BM_Frames, mono_bgr24_5mp, k5Mp, false, kOutputBgr24);
KS_SPEED_BENCHMARK(BM_Frames, colour_bgr24_5mp, k5Mp, true, kOutputBgr24);
KS_TIMED_BENCHMARK(BM_VideoTestSrc, 5mp, 1, k5Mp);
KS_SPEED_BENCHMARK(BM_Frames, mono_bgr24_20mp, k20Mp, false, kOutputBgr24);
KS_SPEED_BENCHMARK(BM_Frames, colour_bgr24_20mp, k20Mp, true, kOutputBgr24);
KS_TIMED_BENCHMARK(BM_VideoTestSrc, 20mp, 1, k20Mp);
KS_SPEED_BENCHMARK(BM_Frames, mono_gray8_vga, kVga, false, kOutputGray8);
KS_SPEED_BENCHMARK(BM_Frames, mono_gray8_20mp, k20Mp, false, kOutputGray8);
KS_TIMED_BENCHMARK(BM_FirstFrame, mono_gray8_vga, 20, kVga, false, kOutputGray8);
KS_TIMED_BENCHMARK(BM_FirstFrame, mono_gray8_20mp, 3, k20Mp, false, kOutputGray8);
KS_TIMED_BENCHMARK(BM_FirstFrame, colour_bgr24_20mp, 3, k20Mp, true, kOutputBgr24);

// Times per frame (ms): ours against the yardstick.
void PrintYardstick(const std::map<std::string, double>& medians, const char* label,
                    const std::string& ours_name, const std::string& yardstick_name,
                    const char* yardstick, double target) {
  const double ours = Median(medians, ours_name);
  const double other = Median(medians, yardstick_name);
  if (ours == 0.0 || other == 0.0) return;  // filtered out of this run, or skipped
  const double ratio = ours / other;
  std::printf("%s: %.1f frames/s, %s %.1f/s\n", label, 1000.0 / ours, yardstick, 1000.0 / other);
  PrintRatio(label, ours, other);
  PrintGoal(label, ratio, target);
}

void PrintFirstFrame(const std::map<std::string, double>& medians, const char* label,
                     const std::string& first_name, const std::string& later_name) {
  const double first = Median(medians, first_name);
  const double later = Median(medians, later_name);
  if (first == 0.0 || later == 0.0) return;
  std::printf("%s: %.2f ms, a later frame %.2f ms\n", label, first, later);
  PrintRatio(label, first, later);
}

}  // namespace

int main(int argc, char** argv) {
  MedianRecorder recorder;
  if (!RunInterleaved(argc, argv, &recorder)) return 1;
  const auto& m = recorder.medians();
  std::printf("\nMonochrome camera delivered as BGR24, time per frame (medians):\n");
  const struct { const char* name; } sizes[] = {{"vga"}, {"5mp"}, {"20mp"}};
  for (const auto& s : sizes) {
    const std::string mono = std::string("BM_Frames/mono_bgr24_") + s.name;
    const std::string label_gst = std::string("sim_user.mono_bgr24.") + s.name + ".vs_videotestsrc";
    const std::string label_colour = std::string("sim_user.mono_bgr24.") + s.name + ".vs_colour";
    PrintYardstick(m, label_gst.c_str(), mono, std::string("BM_VideoTestSrc/") + s.name,
                   "videotestsrc", 1.0);
    PrintYardstick(m, label_colour.c_str(), mono, std::string("BM_Frames/colour_bgr24_") + s.name,
                   "colour", 1.5);
  }
  std::printf("\nFrom the open to the first processed frame (medians):\n");
  PrintFirstFrame(m, "sim_user.first_frame.vga_gray8.vs_later", "BM_FirstFrame/mono_gray8_vga",
                  "BM_Frames/mono_gray8_vga");
  PrintFirstFrame(m, "sim_user.first_frame.20mp_gray8.vs_later", "BM_FirstFrame/mono_gray8_20mp",
                  "BM_Frames/mono_gray8_20mp");
  PrintFirstFrame(m, "sim_user.first_frame.20mp_bgr24.vs_later", "BM_FirstFrame/colour_bgr24_20mp",
                  "BM_Frames/colour_bgr24_20mp");
  return 0;
}
