// Grabs per second through the real module, loaded by the host runtime, on a simulated
// 2448 × 2048 camera that delivers frames on demand, against a loop that makes only the camera
// library calls of a grab on the same camera plus one copy of the delivered bytes. What the
// module adds to a grab is the difference. Prints the time ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "acq/instance_state.h"
#include "bench/median_recorder.h"
#include "bench/module_setup.h"
#include "bench/ratio_lines.h"
#include "camlib/camera_api.h"
#include "sim/host/runtime/interface_loader.h"
#include "sim/host/runtime/operators.h"

namespace {

constexpr int32_t kWidth = 2448;
constexpr int32_t kHeight = 2048;
constexpr uint32_t kFrameWaitMs = 1000;
constexpr size_t kConvertedAlignment = 16;
constexpr int kWarmUpGrabs = 4;

// The two grabs measured: 8-bit gray from a monochrome camera, 24-bit colour from a colour one.
struct GrabKind {
  const char* device;
  const char* color_space;
  size_t bytes_per_pixel;  // of the library's converted frame
};
constexpr GrabKind kKinds[] = {{"KS-M2448", "Gray", 1}, {"KS-C2448", "BGR24", 3}};
constexpr int kGray8 = 0;
constexpr int kBgr24 = 1;

constexpr const char* kCameraConfiguration = R"({"cameras": [
  {"name": "KS-M2448", "port": "USB3", "serial": "M2448", "color": false, "width": 2448,
   "height": 2048, "sensor_bits": 8, "media_bits": [8], "frame_rate": 0},
  {"name": "KS-C2448", "port": "USB3", "serial": "C2448", "color": true, "width": 2448,
   "height": 2048, "sensor_bits": 8, "media_bits": [8], "frame_rate": 0}
]})";

[[noreturn]] void Fail(const std::string& what) {
  ksbench::Fail("grab_loop_bench", what);
}

// The module loaded once, both cameras opened once and grabbed from once (the first grab
// switches the camera to software trigger and pauses), as a host keeps them between grabs.
class GrabSetup {
 public:
  static GrabSetup& Get() {
    static GrabSetup* setup = new GrabSetup;  // kept to the end: the module stays loaded anyway
    return *setup;
  }
  kshost::Instance& instance(int kind) { return *instances_[kind]; }
  CameraHandle handle(int kind) {
    return static_cast<InstanceState*>(instances_[kind]->record().gen_pointer)->camera_handle;
  }

 private:
  GrabSetup() {
    ksbench::SetUpModuleFiles("grab_loop_bench", KS_CAMLIB_DIR, kCameraConfiguration);

    if (const kshost::Result loaded = kshost::LoadInterface(KS_MODULE_PATH, &interface_);
        !loaded.ok()) {
      Fail("cannot load the module: " + loaded.message);
    }
    for (int kind : {kGray8, kBgr24}) {
      kshost::OpenArguments arguments;
      arguments.device = std::string(kKinds[kind].device);
      arguments.color_space = std::string(kKinds[kind].color_space);
      arguments.bits_per_channel = int64_t{8};
      if (const kshost::Result opened = kshost::Open(*interface_, arguments, &instances_[kind]);
          !opened.ok()) {
        Fail(std::string("cannot open ") + kKinds[kind].device + ": " + opened.message);
      }
      // The first grab switches the camera to software trigger; the others let the heap and
      // the host's image pool settle at the frame size.
      for (int grab = 0; grab < kWarmUpGrabs; ++grab) {
        if (const kshost::Result grabbed = instances_[kind]->Grab(); !grabbed.ok()) {
          Fail("warm-up grab failed: " + grabbed.message);
        }
      }
    }
  }
  std::unique_ptr<kshost::Interface> interface_;
  std::unique_ptr<kshost::Instance> instances_[2];
};

void ReportGrabRate(benchmark::State& state) {
  state.counters["grabs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// FGGrab through the host runtime: the host hands back the last grab's images, the module grabs.
void BM_ModuleGrab(benchmark::State& state, int kind) {
  kshost::Instance& instance = GrabSetup::Get().instance(kind);
  for (auto _ : state) {
    if (const kshost::Result grabbed = instance.Grab(); !grabbed.ok()) {
      state.SkipWithError(grabbed.message.c_str());
      break;
    }
  }
  ReportGrabRate(state);
}

// The same camera library calls on the same camera and output format, then one copy of the
// converted frame: the least a grab can cost.
void BM_CameraCallsAndCopy(benchmark::State& state, int kind) {
  GrabSetup& setup = GrabSetup::Get();
  const CameraHandle h = setup.handle(kind);
  const size_t frame_bytes = size_t{kWidth} * kHeight * kKinds[kind].bytes_per_pixel;
  std::vector<uint8_t> converted_storage(size_t{kWidth} * kHeight * 3 + kConvertedAlignment);
  auto* converted = reinterpret_cast<uint8_t*>(
      (reinterpret_cast<uintptr_t>(converted_storage.data()) + kConvertedAlignment - 1) &
      ~uintptr_t{kConvertedAlignment - 1});
  std::vector<uint8_t> copy(frame_bytes, 1);  // pages mapped before the timing

  for (auto _ : state) {
    int mode = 0;
    CameraGetTriggerMode(h, &mode);
    CameraClearBuffer(h);
    CameraSoftTrigger(h);
    CameraFrameHeader header{};
    uint8_t* raw = nullptr;
    if (CameraGetImageBuffer(h, &header, &raw, kFrameWaitMs) != 0) {
      state.SkipWithError("no frame");
      break;
    }
    CameraImageProcess(h, raw, converted, &header);
    CameraReleaseImageBuffer(h, raw);
    CameraImageOverlay(h, converted, &header);
    std::memcpy(copy.data(), converted, frame_bytes);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  ReportGrabRate(state);
}

constexpr int kRepetitions = 5;

#define KS_GRAB_BENCHMARK(fn, name, kind) \
  BENCHMARK_CAPTURE(fn, name, kind)       \
      ->Unit(benchmark::kMillisecond)     \
      ->UseRealTime()                     \
      ->MinTime(1.0)                      \
      ->Repetitions(kRepetitions)         \
      ->ReportAggregatesOnly(true)

KS_GRAB_BENCHMARK(BM_ModuleGrab, gray8, kGray8);
KS_GRAB_BENCHMARK(BM_CameraCallsAndCopy, gray8, kGray8);
KS_GRAB_BENCHMARK(BM_ModuleGrab, bgr24, kBgr24);
KS_GRAB_BENCHMARK(BM_CameraCallsAndCopy, bgr24, kBgr24);

void PrintGrabRatio(const std::map<std::string, double>& medians, const char* name,
                    const std::string& ours, const std::string& baseline, double target) {
  const auto a = medians.find(ours);
  const auto b = medians.find(baseline);
  if (a == medians.end() || b == medians.end()) return;  // filtered out of this run
  const double ratio = a->second / b->second;
  std::printf("%s: %.1f vs %.1f grabs/s\n", name, 1000.0 / a->second, 1000.0 / b->second);
  PrintRatio(name, a->second, b->second);
  PrintGoal(name, ratio, target);
}

}  // namespace

int main(int argc, char** argv) {
  MedianRecorder recorder;
  if (!RunInterleaved(argc, argv, &recorder)) return 1;

  const auto& m = recorder.medians();
  constexpr double kTarget = 1.25;
  std::printf("\nTime per grab, module / camera calls + one copy (medians):\n");
  PrintGrabRatio(m, "grab.gray8.vs_camera_calls_and_copy", "BM_ModuleGrab/gray8",
                 "BM_CameraCallsAndCopy/gray8", kTarget);
  PrintGrabRatio(m, "grab.bgr24_planes.vs_camera_calls_and_copy", "BM_ModuleGrab/bgr24",
                 "BM_CameraCallsAndCopy/bgr24", kTarget);
  return 0;
}
