// Frames asked of the camera library as a grab asks for them, timed by a benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "camlib/camera_api.h"

namespace ksbench {

// One processed frame: what a grab asks of the camera library.
inline bool ProcessedFrame(CameraHandle handle, uint8_t* out, uint32_t wait_ms) {
  CameraFrameHeader header{};
  uint8_t* raw = nullptr;
  if (CameraGetImageBuffer(handle, &header, &raw, wait_ms) != 0) return false;
  CameraImageProcess(handle, raw, out, &header);
  CameraReleaseImageBuffer(handle, raw);
  return true;
}

inline void ReportFrameRate(benchmark::State& state, double frames_per_iteration = 1) {
  state.counters["frames_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * frames_per_iteration, benchmark::Counter::kIsRate);
}

// One processed frame per iteration from a camera that plays, after three to warm up.
inline void TimeProcessedFrames(benchmark::State& state, CameraHandle handle, uint8_t* out,
                                uint32_t wait_ms) {
  for (int warm = 0; warm < 3; ++warm) ProcessedFrame(handle, out, wait_ms);
  for (auto _ : state) {
    if (!ProcessedFrame(handle, out, wait_ms)) {
      state.SkipWithError("no frame");
      break;
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  ReportFrameRate(state);
}

}  // namespace ksbench
