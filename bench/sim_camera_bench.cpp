// The simulated camera library on its own: one frame rendered and processed (CameraGetImageBuffer,
// CameraImageProcess, CameraReleaseImageBuffer) on a 2448 × 2048 camera that delivers frames on
// demand, against one memcpy of the processed frame; and four cameras grabbing in four threads
// against one. Prints the ratios and the absolute rates at the end.
#include <benchmark/benchmark.h>

#include <barrier>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/camera_frames.h"
#include "bench/median_recorder.h"
#include "bench/ratio_lines.h"
#include "camlib/camera_api.h"
#include "sim/camera/sim_control.h"

namespace {

// The longest wait for one frame, in milliseconds, used by the processed and the raw-only grabs
// alike.
constexpr uint32_t kFrameWaitMs = 1000;

// Cameras by index: 0 colour 2448 × 2048, 1 monochrome 2448 × 2048 (8-bit), 2 monochrome 12-bit,
// 3 to 10 small colour cameras for the thread scaling (4 of 2448 × 2048, 4 of 640 × 480).
constexpr const char* kCameras = R"({"cameras": [
  {"name": "C2448", "serial": "1", "color": true, "width": 2448, "height": 2048, "frame_rate": 0},
  {"name": "M2448", "serial": "2", "color": false, "width": 2448, "height": 2048,
   "sensor_bits": 8, "frame_rate": 0},
  {"name": "M2448-12", "serial": "3", "color": false, "width": 2448, "height": 2048,
   "sensor_bits": 12, "frame_rate": 0},
  {"name": "T2448-0", "serial": "t0", "width": 2448, "height": 2048, "frame_rate": 0},
  {"name": "T2448-1", "serial": "t1", "width": 2448, "height": 2048, "frame_rate": 0},
  {"name": "T2448-2", "serial": "t2", "width": 2448, "height": 2048, "frame_rate": 0},
  {"name": "T2448-3", "serial": "t3", "width": 2448, "height": 2048, "frame_rate": 0},
  {"name": "T640-0", "serial": "s0", "width": 640, "height": 480, "frame_rate": 0},
  {"name": "T640-1", "serial": "s1", "width": 640, "height": 480, "frame_rate": 0},
  {"name": "T640-2", "serial": "s2", "width": 640, "height": 480, "frame_rate": 0},
  {"name": "T640-3", "serial": "s3", "width": 640, "height": 480, "frame_rate": 0}
]})";
// These indexes are positions in kCameras, so reordering that list means changing them too.
constexpr int kColour = 0;
constexpr int kMono = 1;
constexpr int kMono12 = 2;
// First of four neighbouring cameras, 3 to 6; BM_Threads adds the thread number to it.
constexpr int kLargeThreadCameras = 3;
// First of the four 640 x 480 cameras, 7 to 10.
constexpr int kSmallThreadCameras = 7;
// Must equal the number of entries in kCameras, or the constructor of Cameras ends the program.
constexpr int kCameraCount = 11;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "sim_camera_bench: %s\n", what.c_str());
  std::exit(1);
}

// Every camera opened once and playing, as a grab loop keeps them.
class Cameras {
 public:
  // The first call configures and opens all cameras, which is slow, so the benchmarks make it
  // before their timed loops. The language guarantees that a local static is initialised once,
  // even with several threads calling.
  static Cameras& Get() {
    static Cameras* cameras = new Cameras;  // kept to the end
    return *cameras;
  }
  CameraHandle handle(int camera) const { return handles_[static_cast<size_t>(camera)]; }

 private:
  // The simulator has to be configured before the cameras are enumerated, as the list comes from
  // that configuration. Any failure ends the program, so a Cameras object that exists has a
  // playing camera behind every handle.
  Cameras() {
    if (KsSimConfigure(kCameras) != kSimConfigLoaded) Fail("the cameras do not configure");
    KsSimLogEnable(0);
    std::vector<CameraDeviceInfo> list(kCameraCount);
    // Goes in as the room in the list and comes back as the number of cameras found, hence the
    // check against kCameraCount afterwards.
    int count = kCameraCount;
    if (CameraEnumerateDevice(list.data(), &count) != 0 || count != kCameraCount) {
      Fail("cannot enumerate the cameras");
    }
    for (CameraDeviceInfo& record : list) {
      CameraHandle handle = 0;
      if (CameraInit(&record, -1, -1, &handle) != 0 || CameraPlay(handle) != 0) {
        Fail(std::string("cannot open ") + record.friendly_name);
      }
      // Handles are kept in the order of enumeration, which is what lets the index constants above
      // pick a camera.
      handles_.push_back(handle);
    }
  }
  // Grows only in the constructor; the worker threads read it afterwards without a lock.
  std::vector<CameraHandle> handles_;
};

bool Frame(CameraHandle handle, uint8_t* out) {
  return ksbench::ProcessedFrame(handle, out, kFrameWaitMs);
}

// Output room for the widest format, its pages mapped before the timing.
std::vector<uint8_t> OutputBuffer() {
  // 3 bytes per pixel of the largest camera, 15,040,512 in all, which also covers the 1- and
  // 2-byte grey formats and the 640 x 480 cameras. Filling with 1 writes to every page.
  return std::vector<uint8_t>(size_t{2448} * 2048 * 3, 1);
}

void BM_Frame(benchmark::State& state, int camera, uint32_t format) {
  const CameraHandle handle = Cameras::Get().handle(camera);
  // Set on every run, because the benchmarks share cameras: colour_bgr24 and colour_gray8 both use
  // camera 0 and each needs its own format.
  if (CameraSetIspOutFormat(handle, format) != 0) Fail("output format refused");
  std::vector<uint8_t> out = OutputBuffer();
  ksbench::TimeProcessedFrames(state, handle, out.data(), kFrameWaitMs);
}

// One copy of a processed frame of that many bytes per pixel: the least a frame can cost.
void BM_Memcpy(benchmark::State& state, size_t bytes_per_pixel) {
  // For example 5,013,504 bytes for gray8, 10,027,008 for gray16 and 15,040,512 for BGR24.
  const size_t bytes = size_t{2448} * 2048 * bytes_per_pixel;
  std::vector<uint8_t> from(bytes, 3);
  std::vector<uint8_t> to(bytes, 1);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    // Together with ClobberMemory this makes the compiler treat the copied bytes as used;
    // otherwise it could drop a copy that nobody reads.
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  ksbench::ReportFrameRate(state);
}

// `threads` cameras grabbing BGR24 in as many threads, each kFramesPerThread frames per
// iteration, started together.
constexpr int kFramesPerThread = 16;
// What each thread does per frame: the whole grab, or the raw frame alone (no processing).
enum class Work { kFrame, kRawOnly };

// Measures the grab without CameraImageProcess. A buffer that was obtained is handed back before
// returning; after a failed grab there is none to release.
bool RawFrameOnly(CameraHandle handle) {
  CameraFrameHeader header{};
  uint8_t* raw = nullptr;
  if (CameraGetImageBuffer(handle, &header, &raw, kFrameWaitMs) != 0) return false;
  CameraReleaseImageBuffer(handle, raw);
  return true;
}

// Thread t uses camera first_camera + t and its own output buffer, so the threads share neither.
// With first_camera 3 and 4 threads, cameras 3 to 6 are used.
void BM_Threads(benchmark::State& state, int first_camera, int threads, Work work = Work::kFrame) {
  std::vector<std::vector<uint8_t>> outputs;
  for (int t = 0; t < threads; ++t) {
    const CameraHandle handle = Cameras::Get().handle(first_camera + t);
    if (CameraSetIspOutFormat(handle, kOutputBgr24) != 0) Fail("output format refused");
    outputs.push_back(OutputBuffer());
    // One frame per camera before the timing, so that work done only for a first frame stays out
    // of the figures.
    Frame(handle, outputs.back().data());
  }
  bool failed = false;
  for (auto _ : state) {
    // Sized for the workers alone: the main thread does not wait on it. Starting and joining the
    // threads falls inside the timed iteration, and running several frames per thread spreads that
    // cost.
    std::barrier start(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      // t is captured by value because the loop changes it while the threads already run; the rest
      // outlives the threads, which are joined in the same iteration.
      workers.emplace_back([&, t] {
        const CameraHandle handle = Cameras::Get().handle(first_camera + t);
        start.arrive_and_wait();
        for (int i = 0; i < kFramesPerThread; ++i) {
          const bool ok = work == Work::kFrame
                              ? Frame(handle, outputs[static_cast<size_t>(t)].data())
                              : RawFrameOnly(handle);
          if (!ok) failed = true;
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
  }
  // A failed grab does not stop the loop; the whole run is marked as failed once the timing is
  // over.
  if (failed) state.SkipWithError("no frame");
  // Frames in one iteration over all threads: 4 threads x 16 frames = 64.
  ksbench::ReportFrameRate(state, static_cast<double>(threads) * kFramesPerThread);
}

// The same threads doing only what needs no camera: one copy of a frame's raw and processed
// bytes per frame. What the machine's cores and memory allow at the moment, for comparison.
void BM_ThreadsCopying(benchmark::State& state, int32_t width, int32_t height, int threads) {
  // 640 x 480 gives 1,228,800 bytes per copy, 2448 x 2048 gives 20,054,016.
  const size_t bytes = static_cast<size_t>(width) * height * 4;  // raw 1 + BGR24 3 per pixel
  // Every thread has its own source and target, so they compete for memory bandwidth and cache but
  // never for the same data.
  std::vector<std::vector<uint8_t>> from(static_cast<size_t>(threads),
                                         std::vector<uint8_t>(bytes, 3));
  std::vector<std::vector<uint8_t>> to(static_cast<size_t>(threads),
                                       std::vector<uint8_t>(bytes, 1));
  for (auto _ : state) {
    std::barrier start(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        start.arrive_and_wait();
        for (int i = 0; i < kFramesPerThread; ++i) {
          std::memcpy(to[static_cast<size_t>(t)].data(), from[static_cast<size_t>(t)].data(),
                      bytes);
          // Keeps the compiler from merging the repeated identical copies into one.
          benchmark::ClobberMemory();
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
  }
  ksbench::ReportFrameRate(state, static_cast<double>(threads) * kFramesPerThread);
}

constexpr int kRepetitions = 5;

// Real time is needed because the threaded benchmarks work in other threads, whose CPU time the
// main thread's clock would miss. The unit matters as well: the print functions below take the
// medians as milliseconds. Function and name form the key that main looks up, such as
// BM_Frame/colour_bgr24.
#define KS_SIM_BENCHMARK(fn, name, ...)    \
  BENCHMARK_CAPTURE(fn, name, __VA_ARGS__) \
      ->Unit(benchmark::kMillisecond)      \
      ->UseRealTime()                      \
      ->MinTime(0.5)                       \
      ->Repetitions(kRepetitions)          \
      ->ReportAggregatesOnly(true)

KS_SIM_BENCHMARK(BM_Frame, colour_bgr24, kColour, kOutputBgr24);
KS_SIM_BENCHMARK(BM_Memcpy, bgr24, 3);
KS_SIM_BENCHMARK(BM_Frame, mono_gray8, kMono, kOutputGray8);
KS_SIM_BENCHMARK(BM_Frame, colour_gray8, kColour, kOutputGray8);
KS_SIM_BENCHMARK(BM_Memcpy, gray8, 1);
KS_SIM_BENCHMARK(BM_Frame, mono12_gray16, kMono12, kOutputGray16);
KS_SIM_BENCHMARK(BM_Memcpy, gray16, 2);
// Each _1 and _4 pair starts at the same camera, so the single-thread run uses the first camera of
// the group of four.
KS_SIM_BENCHMARK(BM_Threads, large_1, kLargeThreadCameras, 1);
KS_SIM_BENCHMARK(BM_Threads, large_4, kLargeThreadCameras, 4);
KS_SIM_BENCHMARK(BM_Threads, small_1, kSmallThreadCameras, 1);
KS_SIM_BENCHMARK(BM_Threads, small_4, kSmallThreadCameras, 4);
KS_SIM_BENCHMARK(BM_Threads, small_raw_1, kSmallThreadCameras, 1, Work::kRawOnly);
KS_SIM_BENCHMARK(BM_Threads, small_raw_4, kSmallThreadCameras, 4, Work::kRawOnly);
KS_SIM_BENCHMARK(BM_ThreadsCopying, large_1, 2448, 2048, 1);
KS_SIM_BENCHMARK(BM_ThreadsCopying, large_4, 2448, 2048, 4);
KS_SIM_BENCHMARK(BM_ThreadsCopying, small_1, 640, 480, 1);
KS_SIM_BENCHMARK(BM_ThreadsCopying, small_4, 640, 480, 4);

void PrintFrameRatio(const std::map<std::string, double>& medians, const char* name,
                     const std::string& frame, const std::string& copy, double target) {
  // With a frame at 6 ms and a copy at 1.5 ms the ratio is 4: it prints 166.7 frames/s against
  // 666.7/s, and a target of 6 is met.
  const double ours = Median(medians, frame);
  const double baseline = Median(medians, copy);
  if (ours == 0.0 || baseline == 0.0) return;  // filtered out of this run
  const double ratio = ours / baseline;
  std::printf("%s: %.1f frames/s, memcpy %.1f/s\n", name, 1000.0 / ours, 1000.0 / baseline);
  PrintRatio(name, ours, baseline);
  PrintGoal(name, ratio, target);
}

// The time ratio of four threads' frames against one thread's: 1 / speed-up per frame.
void PrintScaling(const std::map<std::string, double>& medians, const char* name,
                  const std::string& one, const std::string& four, double target) {
  const double t1 = Median(medians, one);
  const double t4 = Median(medians, four);
  if (t1 == 0.0 || t4 == 0.0) return;
  // Each iteration is kFramesPerThread frames per thread.
  const double rate1 = kFramesPerThread * 1000.0 / t1;
  // An iteration with four threads yields 64 frames. If t1 is 32 ms and t4 is 40 ms, the rates are
  // 500 and 1600 frames/s and the scaling is 3.2.
  const double rate4 = 4 * kFramesPerThread * 1000.0 / t4;
  const double scaling = rate4 / rate1;
  std::printf("%s: %.2f x (%.1f against %.1f frames/s; target >= %.1f)\n", name, scaling, rate4,
              rate1, target);
  // Ratio and goal lines count lower as better, so the rates are inverted into time per frame:
  // 1/1600 over 1/500 is 0.3125.
  PrintRatio(name, 1.0 / rate4, 1.0 / rate1);
  // The target is inverted in the same way: a speed-up of at least 3.5 becomes a ratio of at most
  // 0.2857, printed as 0.29. The 0.3125 of the example is above it and prints MISSED.
  PrintGoal(name, rate1 / rate4, 1.0 / target);
}

}  // namespace

int main(int argc, char** argv) {
  MedianRecorder recorder;
  // The medians are read only after this has run the benchmarks.
  if (!RunInterleaved(argc, argv, &recorder)) return 1;

  const auto& m = recorder.medians();
  constexpr double kRatioTarget = 6.0;
  std::printf(
      "\n2448 x 2048, time per frame (render + process) / one memcpy of the output (medians):\n");
  // The two keys must match the function and name given to KS_SIM_BENCHMARK; a median of 0 makes
  // the print function skip its lines silently. Each format is set against a copy of the same
  // number of bytes per pixel.
  PrintFrameRatio(m, "sim.frame.colour_bgr24.vs_memcpy", "BM_Frame/colour_bgr24", "BM_Memcpy/bgr24",
                  kRatioTarget);
  PrintFrameRatio(m, "sim.frame.mono_gray8.vs_memcpy", "BM_Frame/mono_gray8", "BM_Memcpy/gray8",
                  kRatioTarget);
  PrintFrameRatio(m, "sim.frame.colour_gray8.vs_memcpy", "BM_Frame/colour_gray8", "BM_Memcpy/gray8",
                  kRatioTarget);
  PrintFrameRatio(m, "sim.frame.mono12_gray16.vs_memcpy", "BM_Frame/mono12_gray16",
                  "BM_Memcpy/gray16", kRatioTarget);
  std::printf("\nFour cameras in four threads against one (BGR24, frames per second in all):\n");
  PrintScaling(m, "sim.threads_4.5mp.vs_one_thread", "BM_Threads/large_1", "BM_Threads/large_4",
               3.5);
  PrintScaling(m, "sim.threads_4.vga.vs_one_thread", "BM_Threads/small_1", "BM_Threads/small_4",
               3.5);
  PrintScaling(m, "sim.threads_4.vga_raw.vs_one_thread", "BM_Threads/small_raw_1",
               "BM_Threads/small_raw_4", 3.5);
  std::printf(
      "The same threads copying the same bytes without a camera (what the machine allows):\n");
  // These lines put the camera figures above into proportion: where plain copies fall short of 3.5
  // as well, the machine's memory or cores may be the limit rather than the camera library.
  PrintScaling(m, "sim.threads_4.5mp_copies.vs_one_thread", "BM_ThreadsCopying/large_1",
               "BM_ThreadsCopying/large_4", 3.5);
  PrintScaling(m, "sim.threads_4.vga_copies.vs_one_thread", "BM_ThreadsCopying/small_1",
               "BM_ThreadsCopying/small_4", 3.5);
  return 0;
}
