// What recording costs: camera library calls made directly against the same calls through the
// trace library (tools/recorder) recording them, per call (a getter) and per frame (grab,
// process, release on a 1280 x 1024 colour camera delivering on demand, BGR24), with the frames
// kept (deflated into the trace) and with none kept; and every frame kept of a 5 MP monochrome
// camera with sensor noise (2 grey levels, frames that compress as a real camera's do), on
// demand (the time added on the calling thread) and at 30 frames/s (whether recording keeps up
// with the camera). Prints the ratios and the time added.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/median_recorder.h"
#include "bench/ratio_lines.h"
#include "camlib/camera_api.h"
#include "platform/platform.h"
#include "sim/camera/sim_control.h"

namespace {

constexpr uint32_t kFrameWaitMs = 1000;
constexpr const char* kCameras = R"({"cameras": [
  {"name": "C1280", "serial": "1", "color": true, "width": 1280, "height": 1024, "frame_rate": 0},
  {"name": "M2448N", "serial": "2", "color": false, "width": 2448, "height": 2048,
   "sensor_bits": 8, "media_bits": [8], "frame_rate": 0, "noise": 2.0},
  {"name": "M2448N30", "serial": "3", "color": false, "width": 2448, "height": 2048,
   "sensor_bits": 8, "media_bits": [8], "frame_rate": 30, "noise": 2.0}
]})";

// The cameras by their place in the list.
enum CameraIndex { kColour = 0, kNoisy5Mp = 1, kNoisy5Mp30 = 2, kCameraCount = 3 };

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "record_bench: %s\n", what.c_str());
  std::exit(1);
}

// The called entries a benchmark needs, from one library.
struct Entries {
  // The types come from the library's own header through decltype, so a changed signature there
  // changes the pointer type here as well.
  decltype(&CameraGetRotate) get_rotate = nullptr;
  decltype(&CameraGetImageBuffer) get_image_buffer = nullptr;
  decltype(&CameraImageProcess) image_process = nullptr;
  decltype(&CameraReleaseImageBuffer) release_image_buffer = nullptr;
  decltype(&CameraSetIspOutFormat) set_isp_out_format = nullptr;
};

// Ends the program when the name is missing, so the entries Bind returns are never null and the
// benchmarks call them unchecked.
template <typename F>
F Look(void* library, const char* name) {
  auto entry = reinterpret_cast<F>(platform::GetProcAddress(library, name));
  if (entry == nullptr) Fail(std::string("no ") + name);
  return entry;
}

Entries Bind(void* library) {
  Entries e;
  e.get_rotate = Look<decltype(e.get_rotate)>(library, "CameraGetRotate");
  e.get_image_buffer = Look<decltype(e.get_image_buffer)>(library, "CameraGetImageBuffer");
  e.image_process = Look<decltype(e.image_process)>(library, "CameraImageProcess");
  e.release_image_buffer =
      Look<decltype(e.release_image_buffer)>(library, "CameraReleaseImageBuffer");
  e.set_isp_out_format = Look<decltype(e.set_isp_out_format)>(library, "CameraSetIspOutFormat");
  return e;
}

// The simulated library (linked), and two trace libraries recording into it: one keeping every
// frame, one keeping none (a copy of the file, so that each is loaded with its own settings).
class Setup {
 public:
  static Setup& Get() {
    static Setup* setup = new Setup;  // kept to the end
    return *setup;
  }
  ~Setup() { std::filesystem::remove_all(folder_); }
  CameraHandle handle(int camera = kColour) const { return handles_[camera]; }
  const Entries& direct() const { return direct_; }
  const Entries& frames_kept() const { return kept_; }
  const Entries& frames_dropped() const { return dropped_; }

 private:
  Setup() {
    folder_ = std::filesystem::temp_directory_path() / ("record_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    if (KsSimConfigure(kCameras) != kSimConfigLoaded) Fail("the camera does not configure");
    KsSimLogEnable(0);
    CameraDeviceInfo records[kCameraCount]{};
    int count = kCameraCount;
    if (CameraEnumerateDevice(records, &count) != 0 || count != kCameraCount) {
      Fail("the cameras are not listed");
    }
    for (int i = 0; i < kCameraCount; ++i) {
      if (CameraInit(&records[i], -1, -1, &handles_[i]) != 0 || CameraPlay(handles_[i]) != 0) {
        Fail("cannot open the cameras");
      }
    }
    void* simulated = platform::LoadLibrary(KS_CAMLIB_PATH);
    if (simulated == nullptr) Fail("cannot load " KS_CAMLIB_PATH);
    direct_ = Bind(simulated);
    setenv("KESTROLANE_RECORD_LIBRARY", KS_CAMLIB_PATH, 1);
    setenv("KESTROLANE_RECORD_LIMIT_KB", "0", 1);
    kept_ = Recorder("kept", "all", KS_RECORDER_PATH);
    const std::filesystem::path copy = folder_ / "dropped" / "KSCAMSDK_X64.so";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(KS_RECORDER_PATH, copy);
    dropped_ = Recorder("dropped", "none", copy.string());
  }

  // Loads a trace library and makes its first call, which settles its settings.
  Entries Recorder(const std::string& name, const char* frames, const std::string& path) {
    setenv("KESTROLANE_RECORD_TRACE", (folder_ / (name + ".kstrace")).string().c_str(), 1);
    setenv("KESTROLANE_RECORD_FRAMES", frames, 1);
    void* library = platform::LoadLibrary(path.c_str());
    if (library == nullptr) Fail("cannot load " + path);
    const Entries entries = Bind(library);
    if (entries.set_isp_out_format(handles_[kColour], kOutputBgr24) != 0 ||
        entries.set_isp_out_format(handles_[kNoisy5Mp], kOutputGray8) != 0 ||
        entries.set_isp_out_format(handles_[kNoisy5Mp30], kOutputGray8) != 0) {
      Fail("output format refused");
    }
    return entries;
  }

  std::filesystem::path folder_;
  CameraHandle handles_[kCameraCount] = {};
  Entries direct_, kept_, dropped_;
};

// Takes a pointer to a Setup accessor instead of the entries, so registering the benchmark does
// not build Setup. The first benchmark to run builds it, before its timed loop.
void BM_Call(benchmark::State& state, const Entries& (Setup::*library)() const) {
  const Setup& setup = Setup::Get();
  const Entries& e = (setup.*library)();
  int rotation = 0;
  for (auto _ : state) {
    if (e.get_rotate(setup.handle(), &rotation) != 0) {
      state.SkipWithError("the call failed");
      break;
    }
    benchmark::DoNotOptimize(rotation);
  }
}

void BM_Frame(benchmark::State& state, const Entries& (Setup::*library)() const,
              int camera = kColour) {
  const Setup& setup = Setup::Get();
  const Entries& e = (setup.*library)();
  const CameraHandle handle = setup.handle(camera);
  std::vector<uint8_t> out(size_t{2448} * 2048 * 3, 1);
  for (auto _ : state) {
    CameraFrameHeader header{};
    uint8_t* raw = nullptr;
    if (e.get_image_buffer(handle, &header, &raw, kFrameWaitMs) != 0) {
      state.SkipWithError("no frame");
      break;
    }
    e.image_process(handle, raw, out.data(), &header);
    e.release_image_buffer(handle, raw);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(BM_Call, direct, &Setup::direct)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Call, recorded, &Setup::frames_kept)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Frame, direct, &Setup::direct)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, recorded_frames_kept, &Setup::frames_kept)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, recorded_no_frames, &Setup::frames_dropped)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, noisy_5mp_direct, &Setup::direct, kNoisy5Mp)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, noisy_5mp_recorded_frames_kept, &Setup::frames_kept, kNoisy5Mp)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
// 20 frames a repetition: the camera's pace, not a timer, sets how long it takes.
BENCHMARK_CAPTURE(BM_Frame, noisy_5mp_30fps_direct, &Setup::direct, kNoisy5Mp30)
    ->Iterations(20)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, noisy_5mp_30fps_recorded_frames_kept, &Setup::frames_kept, kNoisy5Mp30)
    ->Iterations(20)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void PrintAdded(const std::map<std::string, double>& m, const char* label, const char* recorded,
                const char* direct, const char* unit, double to_us) {
  const double ours = Median(m, recorded);
  const double base = Median(m, direct);
  if (ours <= 0.0 || base <= 0.0) return;
  std::printf("  %-34s %9.3f %s recorded / %9.3f %s direct = %5.2fx, %+.2f us added\n", label, ours,
              unit, base, unit, ours / base, (ours - base) * to_us);
}

}  // namespace

int main(int argc, char** argv) {
  MedianRecorder recorder;
  if (!RunInterleaved(argc, argv, &recorder)) return 1;
  const auto& m = recorder.medians();
  std::printf("\nRecording through the trace library against direct calls (medians):\n");
  PrintAdded(m, "per call (CameraGetRotate)", "BM_Call/recorded", "BM_Call/direct", "ns", 1e-3);
  PrintAdded(m, "per frame, frames kept (1280x1024)", "BM_Frame/recorded_frames_kept",
             "BM_Frame/direct", "ms", 1e3);
  PrintAdded(m, "per frame, no frames kept", "BM_Frame/recorded_no_frames", "BM_Frame/direct", "ms",
             1e3);
  PrintAdded(m, "5 MP noisy, frames kept", "BM_Frame/noisy_5mp_recorded_frames_kept",
             "BM_Frame/noisy_5mp_direct", "ms", 1e3);
  PrintAdded(m, "5 MP noisy at 30 frames/s, kept", "BM_Frame/noisy_5mp_30fps_recorded_frames_kept",
             "BM_Frame/noisy_5mp_30fps_direct", "ms", 1e3);

  const double call = Median(m, "BM_Call/recorded") - Median(m, "BM_Call/direct");  // ns
  if (Median(m, "BM_Call/recorded") > 0 && Median(m, "BM_Call/direct") > 0) {
    PrintFigure("record.call.us_added", call * 1e-3);
    PrintGoal("record.call.us_added", call * 1e-3, 0.5);
  }
  const double kept = Median(m, "BM_Frame/noisy_5mp_recorded_frames_kept");
  const double direct = Median(m, "BM_Frame/noisy_5mp_direct");
  if (kept > 0 && direct > 0) {
    PrintFigure("record.frames_kept.5mp.ms_added_on_caller", kept - direct);
    PrintGoal("record.frames_kept.5mp.ms_added_on_caller", kept - direct, 1.0);
  }
  const std::string paced = "record.frames_kept.5mp_30fps.vs_direct";
  const double ratio = PrintRatio(paced, Median(m, "BM_Frame/noisy_5mp_30fps_recorded_frames_kept"),
                                  Median(m, "BM_Frame/noisy_5mp_30fps_direct"));
  if (ratio > 0) PrintGoal(paced, ratio, 1.02);
  return 0;
}
