// Frame copy and channel extraction against libyuv, OpenCV and memcpy, on a 2448 × 2048 frame
// whose buffers are never in the cache when a run starts. Prints the time ratios at the end.
#include <benchmark/benchmark.h>
#include <libyuv/planar_functions.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "acq/frame_copy/frame_copy.h"
#include "bench/median_recorder.h"
#include "sim/host/runtime/host_control.h"

namespace {

constexpr int32_t kWidth = 2448;
constexpr int32_t kHeight = 2048;
constexpr size_t kPixels = size_t{kWidth} * kHeight;
constexpr size_t kColourBytes = 3 * kPixels;

// Every contender cycles through the same slots in the same order. Together they are many
// times the last-level cache, so a slot has long been evicted when its turn comes again.
constexpr size_t kPoolBytes = size_t{768} << 20;

// The buffers are separate allocations, as the host's images and the board's frame buffer are:
// each plane then starts at the same place within its page, which is what a grab meets.
struct Slot {
  uint8_t* bgr;         // kColourBytes of blue-green-red pixels
  uint8_t* planes[3];   // kPixels each: red, green, blue
  uint8_t* scratch[3];  // OpenCV's planes between its split and its flip
  uint8_t* copy;        // kColourBytes, the memcpy target
};

uint8_t* AllocateTouched(size_t bytes) {
  const size_t rounded = (bytes + 63) / 64 * 64;
  auto* memory = static_cast<uint8_t*>(std::aligned_alloc(64, rounded));
  if (memory == nullptr) {
    std::fprintf(stderr, "out of memory for the benchmark's buffers\n");
    std::exit(1);
  }
  std::memset(memory, 0x5a, rounded);  // maps every page before any timing
  return memory;
}

// Every byte value alike, 255 among them, so the gray copy has bytes to change.
void FillFrame(uint8_t* bytes, size_t count, uint64_t seed) {
  uint64_t state = seed;
  for (size_t i = 0; i < count; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    bytes[i] = static_cast<uint8_t>(state >> 24);
  }
}

std::vector<Slot> MakePool() {
  const size_t slot_bytes = 4 * kColourBytes;
  const size_t count = kPoolBytes / slot_bytes;
  std::vector<Slot> slots;
  for (size_t i = 0; i < count; ++i) {
    Slot slot{};
    slot.bgr = AllocateTouched(kColourBytes);
    FillFrame(slot.bgr, kColourBytes, 0x9e3779b97f4a7c15ull + i);
    for (int c = 0; c < 3; ++c) {
      slot.planes[c] = AllocateTouched(kPixels);
      slot.scratch[c] = AllocateTouched(kPixels);
    }
    slot.copy = AllocateTouched(kColourBytes);
    slots.push_back(slot);
  }
  return slots;
}

const std::vector<Slot>& Pool() {
  static const std::vector<Slot> pool = MakePool();
  return pool;
}

// Runs `body` on one slot per iteration, in the pool's order.
template <class Body>
void RunOverPool(benchmark::State& state, size_t bytes_per_frame, Body body) {
  const std::vector<Slot>& pool = Pool();
  size_t next = 0;
  for (auto _ : state) {
    const Slot& slot = pool[next];
    next = next + 1 == pool.size() ? 0 : next + 1;
    body(slot);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_per_frame));
}

FGInstance FrameInstance() {
  FGInstance instance{};
  instance.image_width = kWidth;
  instance.image_height = kHeight;
  return instance;
}

void ExtractWithCacheAnswer(benchmark::State& state, int32_t cache_kib) {
  kshost::SetCpuCacheAnswer(cache_kib);
  FGInstance instance = FrameInstance();
  RunOverPool(state, kColourBytes, [&](const Slot& slot) {
    ExtractChannelsFromRGB24(&instance, slot.bgr, slot.planes[0], slot.planes[1], slot.planes[2]);
  });
  kshost::ClearCpuCacheAnswer();
}

void BM_ExtractOnePass(benchmark::State& state) {
  ExtractWithCacheAnswer(state, 32);
}
void BM_ExtractThreePasses(benchmark::State& state) {
  ExtractWithCacheAnswer(state, 8);
}

// libyuv reads its source as R, G, B; ours is stored B, G, R, so its "red" output is our blue
// plane. A negative height turns the frame upside down.
void BM_LibyuvSplitRGBPlane(benchmark::State& state) {
  RunOverPool(state, kColourBytes, [](const Slot& slot) {
    libyuv::SplitRGBPlane(slot.bgr, 3 * kWidth, slot.planes[2], kWidth, slot.planes[1], kWidth,
                          slot.planes[0], kWidth, kWidth, -kHeight);
  });
}

void BM_OpenCvSplitFlip(benchmark::State& state) {
  RunOverPool(state, kColourBytes, [](const Slot& slot) {
    const cv::Mat frame(kHeight, kWidth, CV_8UC3, slot.bgr);
    cv::Mat split[3];
    for (int c = 0; c < 3; ++c) split[c] = cv::Mat(kHeight, kWidth, CV_8UC1, slot.scratch[c]);
    cv::split(frame, split);
    for (int c = 0; c < 3; ++c) {
      cv::Mat plane(kHeight, kWidth, CV_8UC1, slot.planes[2 - c]);  // split gives B, G, R
      cv::flip(split[c], plane, 0);
    }
  });
}

void BM_MemcpyColourFrame(benchmark::State& state) {
  RunOverPool(state, kColourBytes,
              [](const Slot& slot) { std::memcpy(slot.copy, slot.bgr, kColourBytes); });
}

void BM_CopyGray8Frame(benchmark::State& state) {
  RunOverPool(state, kPixels,
              [](const Slot& slot) { CopyGray8Frame(slot.planes[0], slot.bgr, kWidth, kHeight); });
}

void BM_MemcpyGrayFrame(benchmark::State& state) {
  RunOverPool(state, kPixels,
              [](const Slot& slot) { std::memcpy(slot.planes[0], slot.bgr, kPixels); });
}

constexpr int kRepetitions = 7;

#define KS_FRAME_BENCHMARK(fn)        \
  BENCHMARK(fn)                       \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()                 \
      ->Repetitions(kRepetitions)     \
      ->ReportAggregatesOnly(true)

KS_FRAME_BENCHMARK(BM_ExtractOnePass);
KS_FRAME_BENCHMARK(BM_ExtractThreePasses);
KS_FRAME_BENCHMARK(BM_LibyuvSplitRGBPlane);
KS_FRAME_BENCHMARK(BM_OpenCvSplitFlip);
KS_FRAME_BENCHMARK(BM_MemcpyColourFrame);
KS_FRAME_BENCHMARK(BM_CopyGray8Frame);
KS_FRAME_BENCHMARK(BM_MemcpyGrayFrame);

void PrintRatio(const std::map<std::string, double>& medians, const char* label, const char* ours,
                const char* theirs, double target) {
  const auto a = medians.find(ours);
  const auto b = medians.find(theirs);
  if (a == medians.end() || b == medians.end()) return;  // filtered out of this run
  const double ratio = a->second / b->second;
  if (target > 0) {
    std::printf("%-44s = %.2f   (target <= %.2f: %s)\n", label, ratio, target,
                ratio <= target ? "met" : "MISSED");
  } else {
    std::printf("%-44s = %.2f\n", label, ratio);
  }
}

}  // namespace

int main(int argc, char** argv) {
  MedianRecorder recorder;
  if (!RunInterleaved(argc, argv, &recorder)) return 1;

  const auto& m = recorder.medians();
  std::printf("\nTime ratios of the medians (lower is faster):\n");
  PrintRatio(m, "extraction one pass / libyuv", "BM_ExtractOnePass", "BM_LibyuvSplitRGBPlane", 0.8);
  PrintRatio(m, "extraction three passes / libyuv", "BM_ExtractThreePasses",
             "BM_LibyuvSplitRGBPlane", 0.8);
  PrintRatio(m, "extraction one pass / memcpy 3-byte frame", "BM_ExtractOnePass",
             "BM_MemcpyColourFrame", 1.5);
  PrintRatio(m, "extraction three passes / memcpy 3-byte frame", "BM_ExtractThreePasses",
             "BM_MemcpyColourFrame", 1.5);
  PrintRatio(m, "extraction one pass / OpenCV split + flip", "BM_ExtractOnePass",
             "BM_OpenCvSplitFlip", 0);
  PrintRatio(m, "gray 8-bit copy / memcpy 1-byte frame", "BM_CopyGray8Frame", "BM_MemcpyGrayFrame",
             1.1);
  return 0;
}
