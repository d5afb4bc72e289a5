// The first grab after an open through the real module, loaded by the host runtime, on
// simulated cameras of 640 x 480, 2448 x 2048 and 5472 x 3648: on a camera the library has not
// opened before (each iteration configures it anew, so its test chart is drawn at this open;
// open_ms shows it) against the same camera opened again (its chart drawn before). Equal times show
// that drawing the chart does not land on the first grab. The first synchronous grab switches the
// camera to software trigger and pauses for it; a grab on a camera kept open is printed beside
// them. Prints the ratios at the end: the first grab against the pause and a later grab (what a
// first grab cannot be faster than), and against the camera opened before.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/median_recorder.h"
#include "bench/module_setup.h"
#include "bench/ratio_lines.h"
#include "sim/camera/sim_control.h"
#include "sim/host/runtime/interface_loader.h"
#include "sim/host/runtime/operators.h"

namespace {

// The module's pause after switching a camera to software trigger.
constexpr double kTriggerSwitchPauseMs = 50.0;

struct Camera {
  const char* name;
  bool colour;
  int32_t width;
  int32_t height;
  const char* color_space;
};
constexpr Camera kVgaMono{"KS-M640", false, 640, 480, "Gray"};
constexpr Camera k5MpColour{"KS-C2448", true, 2448, 2048, "BGR24"};
constexpr Camera k20MpMono{"KS-M5472", false, 5472, 3648, "Gray"};
constexpr Camera k20MpColour{"KS-C5472", true, 5472, 3648, "BGR24"};

std::string CameraJson(const Camera& camera) {
  return std::string(R"({"cameras": [{"name": ")") + camera.name +
         R"(", "port": "USB3", "serial": "1", "color": )" + (camera.colour ? "true" : "false") +
         R"(, "sensor_bits": 8, "media_bits": [8], "frame_rate": 0, "width": )" +
         std::to_string(camera.width) + R"(, "height": )" + std::to_string(camera.height) + "}]}";
}

[[noreturn]] void Fail(const std::string& what) {
  ksbench::Fail("first_grab_bench", what);
}

kshost::Interface& Module() {
  static kshost::Interface* module = [] {
    ksbench::SetUpModuleFiles("first_grab_bench", KS_CAMLIB_DIR, CameraJson(kVgaMono));
    std::unique_ptr<kshost::Interface> loaded;
    if (const kshost::Result result = kshost::LoadInterface(KS_MODULE_PATH, &loaded);
        !result.ok()) {
      Fail("cannot load the module: " + result.message);
    }
    return loaded.release();  // kept to the end: the module stays loaded anyway
  }();
  return *module;
}

void Configure(const Camera& camera) {
  if (KsSimConfigure(CameraJson(camera).c_str()) != kSimConfigLoaded) Fail("bad camera file");
}

kshost::OpenArguments Arguments(const Camera& camera) {
  kshost::OpenArguments arguments;
  arguments.device = std::string(camera.name);
  arguments.color_space = std::string(camera.color_space);
  arguments.bits_per_channel = int64_t{8};
  return arguments;
}

// Open, first grab (the time measured), close: on a camera made anew each time when `fresh`,
// else on one camera opened again and again.
void BM_FirstGrab(benchmark::State& state, Camera camera, bool fresh) {
  kshost::Interface& module = Module();
  if (!fresh) Configure(camera);
  double open_ms = 0;
  for (auto _ : state) {
    if (fresh) Configure(camera);
    std::unique_ptr<kshost::Instance> instance;
    const auto opening = std::chrono::steady_clock::now();
    if (const kshost::Result opened = kshost::Open(module, Arguments(camera), &instance);
        !opened.ok()) {
      state.SkipWithError(("cannot open: " + opened.message).c_str());
      break;
    }
    const auto first = std::chrono::steady_clock::now();
    const kshost::Result grabbed = instance->Grab();
    const auto end = std::chrono::steady_clock::now();
    instance->Close();
    if (!grabbed.ok()) {
      state.SkipWithError(("the grab failed: " + grabbed.message).c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - first).count());
    open_ms += std::chrono::duration<double, std::milli>(first - opening).count();
  }
  const auto iterations = std::max<benchmark::IterationCount>(state.iterations(), 1);
  state.counters["open_ms"] = open_ms / static_cast<double>(iterations);
}

// A grab on a camera kept open: what a grab costs once the first is done.
void BM_LaterGrab(benchmark::State& state, Camera camera) {
  kshost::Interface& module = Module();
  Configure(camera);
  std::unique_ptr<kshost::Instance> instance;
  if (const kshost::Result opened = kshost::Open(module, Arguments(camera), &instance);
      !opened.ok()) {
    state.SkipWithError(("cannot open: " + opened.message).c_str());
    return;
  }
  for (int warm = 0; warm < 3; ++warm) instance->Grab();
  for (auto _ : state) {
    if (const kshost::Result grabbed = instance->Grab(); !grabbed.ok()) {
      state.SkipWithError(("the grab failed: " + grabbed.message).c_str());
      break;
    }
  }
  instance->Close();
}

constexpr int kRepetitions = 5;

#define KS_FIRST_GRAB(name, iterations, ...)         \
  BENCHMARK_CAPTURE(BM_FirstGrab, name, __VA_ARGS__) \
      ->Unit(benchmark::kMillisecond)                \
      ->UseManualTime()                              \
      ->Iterations(iterations)                       \
      ->Repetitions(kRepetitions)                    \
      ->ReportAggregatesOnly(true)
#define KS_LATER_GRAB(name, camera)             \
  BENCHMARK_CAPTURE(BM_LaterGrab, name, camera) \
      ->Unit(benchmark::kMillisecond)           \
      ->UseRealTime()                           \
      ->MinTime(0.2)                            \
      ->Repetitions(kRepetitions)               \
      ->ReportAggregatesOnly(true)

KS_FIRST_GRAB(new_vga_mono_gray8, 10, kVgaMono, true);
KS_FIRST_GRAB(reopened_vga_mono_gray8, 10, kVgaMono, false);
KS_LATER_GRAB(vga_mono_gray8, kVgaMono);
KS_FIRST_GRAB(new_5mp_colour_bgr24, 4, k5MpColour, true);
KS_FIRST_GRAB(reopened_5mp_colour_bgr24, 4, k5MpColour, false);
KS_LATER_GRAB(5mp_colour_bgr24, k5MpColour);
KS_FIRST_GRAB(new_20mp_mono_gray8, 4, k20MpMono, true);
KS_FIRST_GRAB(reopened_20mp_mono_gray8, 4, k20MpMono, false);
KS_LATER_GRAB(20mp_mono_gray8, k20MpMono);
KS_FIRST_GRAB(new_20mp_colour_bgr24, 4, k20MpColour, true);
KS_FIRST_GRAB(reopened_20mp_colour_bgr24, 4, k20MpColour, false);
KS_LATER_GRAB(20mp_colour_bgr24, k20MpColour);

}  // namespace

int main(int argc, char** argv) {
  MedianRecorder recorder;
  if (!RunInterleaved(argc, argv, &recorder)) return 1;
  const auto& m = recorder.medians();
  std::printf(
      "\nThe first grab after an open against the pause after the trigger switch (%.0f ms) and a "
      "later grab, and against a camera opened before (medians):\n",
      kTriggerSwitchPauseMs);
  constexpr double kTarget = 1.05;
  for (const char* name :
       {"vga_mono_gray8", "5mp_colour_bgr24", "20mp_mono_gray8", "20mp_colour_bgr24"}) {
    const double fresh = Median(m, std::string("BM_FirstGrab/new_") + name);
    const double reopened = Median(m, std::string("BM_FirstGrab/reopened_") + name);
    const double later = Median(m, std::string("BM_LaterGrab/") + name);
    std::string size = name;  // "20mp_colour_bgr24" goes by "20mp_bgr24"
    for (const char* kind : {"_mono", "_colour"}) {
      if (const size_t at = size.find(kind); at != std::string::npos) {
        size.erase(at, std::string(kind).size());
      }
    }
    const std::string first = "first_grab." + size;
    if (later > 0.0) {
      const double ratio =
          PrintRatio(first + ".vs_pause_and_grab", fresh, kTriggerSwitchPauseMs + later);
      if (ratio > 0.0) PrintGoal(first + ".vs_pause_and_grab", ratio, kTarget);
    }
    PrintRatio(first + ".vs_reopened", fresh, reopened);
  }
  return 0;
}
