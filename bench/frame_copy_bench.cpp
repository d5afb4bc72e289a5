// The frame copies (gray 8 with its clamp, gray 16, blue-green-red into three flipped planes) at
// 640 × 480, 2448 × 2048 and 5472 × 3648, against the machine's limit, a streaming copy of the
// same bytes, and against memcpy, libyuv and OpenCV in its fastest one-pass form (each row split
// straight into the flipped plane rows). Each frame size runs out of cache ("cold": the buffers
// cycle through a pool many times the last-level cache, so none is cached when its turn comes)
// and in cache ("warm": the same buffers every time; 5 and 20 MP frames are larger than the
// cache, so warm there means only that the last frame's tail is still cached).
//
// The ratio names: copy.<copy>.<size>[_warm].vs_<reference>, sizes vga_cold, vga_warm, 5mp,
// 5mp_warm, 20mp, 20mp_warm (the large frames without a suffix are out of cache, as a grab
// meets them).
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <libyuv/planar_functions.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "acq/frame_copy/frame_copy.h"
#include "acq/frame_copy/frames.h"
#include "acq/frame_copy/kernels.h"
#include "bench/median_recorder.h"
#include "bench/ratio_lines.h"
#include "sim/host/runtime/host_control.h"

namespace {

struct FrameSize {
  const char* name;
  int32_t width;
  int32_t height;
};
constexpr FrameSize kSizes[] = {{"vga", 640, 480}, {"5mp", 2448, 2048}, {"20mp", 5472, 3648}};

// A cold pool holds at least this many bytes (many times the last-level cache) and two slots.
constexpr size_t kColdPoolBytes = size_t{256} << 20;

// The buffers are separate allocations, as the host's images and the board's frame buffer are:
// each plane then starts at the same place within its page, which is what a grab meets.
struct Slot {
  uint8_t* source;     // 3 bytes a pixel: the colour frame, or the first 1 or 2 of them gray
  uint8_t* planes[3];  // a pixel each: red, green, blue
  uint8_t* copy;       // 3 bytes a pixel: the target of the gray copies and the references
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

struct Pool {
  FrameSize size;
  std::vector<Slot> slots;
};

Pool MakePool(const FrameSize& size) {
  const size_t pixels = size_t(size.width) * size.height;
  const size_t slot_bytes = 9 * pixels;
  const size_t count = std::max<size_t>(2, kColdPoolBytes / slot_bytes);
  Pool pool{size, {}};
  for (size_t i = 0; i < count; ++i) {
    Slot slot{};
    slot.source = AllocateTouched(3 * pixels);
    FillFrame(slot.source, 3 * pixels, 0x9e3779b97f4a7c15ull + i);
    for (uint8_t*& plane : slot.planes) plane = AllocateTouched(pixels);
    slot.copy = AllocateTouched(3 * pixels);
    pool.slots.push_back(slot);
  }
  return pool;
}

const Pool& PoolFor(const FrameSize& size) {
  static std::map<std::string, Pool> pools;
  auto found = pools.find(size.name);
  if (found == pools.end()) found = pools.emplace(size.name, MakePool(size)).first;
  return found->second;
}

// The machine's limit for moving bytes: whole-line loads and streaming stores, which leave the
// destination's old contents unread, into a destination aligned to a line.
__attribute__((target("avx2"))) void StreamCopy(uint8_t* dst, const uint8_t* src, size_t bytes) {
  size_t i = 0;
  for (; i + 128 <= bytes; i += 128) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 64));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 96));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i), a);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i + 32), b);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i + 64), c);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i + 96), d);
  }
  _mm_sfence();
  std::memcpy(dst + i, src + i, bytes - i);
}

// One contender: what it does to a slot of a frame size.
using Body = void (*)(const FrameSize&, const Slot&);

struct Contender {
  const char* name;
  Body body;
  int32_t cache_kib;  // the host's first-level cache answer while it runs (0: left alone)
};

size_t Pixels(const FrameSize& size) {
  return size_t(size.width) * size.height;
}

void ExtractOurs(const FrameSize& size, const Slot& slot) {
  FGInstance instance{};
  instance.image_width = size.width;
  instance.image_height = size.height;
  ExtractChannelsFromRGB24(&instance, slot.source, slot.planes[0], slot.planes[1], slot.planes[2]);
}

// libyuv reads its source as R, G, B; ours is stored B, G, R, so its "red" output is our blue
// plane. A negative height turns the frame upside down.
void ExtractLibyuv(const FrameSize& size, const Slot& slot) {
  libyuv::SplitRGBPlane(slot.source, 3 * size.width, slot.planes[2], size.width, slot.planes[1],
                        size.width, slot.planes[0], size.width, size.width, -size.height);
}

// OpenCV in one pass: every source row split straight into its destination rows.
void ExtractOpenCv(const FrameSize& size, const Slot& slot) {
  const int32_t w = size.width;
  for (int32_t r = 0; r < size.height; ++r) {
    const ptrdiff_t d = ptrdiff_t(size.height - 1 - r) * w;
    const cv::Mat row(1, w, CV_8UC3, slot.source + ptrdiff_t(r) * 3 * w);
    cv::Mat planes[3] = {cv::Mat(1, w, CV_8UC1, slot.planes[2] + d),
                         cv::Mat(1, w, CV_8UC1, slot.planes[1] + d),
                         cv::Mat(1, w, CV_8UC1, slot.planes[0] + d)};  // split gives B, G, R
    cv::split(row, planes);
  }
}

constexpr Contender kContenders[] = {
    {"gray8/ours",
     [](const FrameSize& s, const Slot& slot) {
       CopyGray8Frame(slot.copy, slot.source, s.width, s.height);
     },
     0},
    {"gray8/stream",
     [](const FrameSize& s, const Slot& slot) { StreamCopy(slot.copy, slot.source, Pixels(s)); },
     0},
    {"gray8/memcpy",
     [](const FrameSize& s, const Slot& slot) { std::memcpy(slot.copy, slot.source, Pixels(s)); },
     0},
    {"gray16/ours",
     [](const FrameSize& s, const Slot& slot) {
       CopyFrameRows(slot.copy, slot.source, s.width, s.height, 16, false);
     },
     0},
    {"gray16/stream",
     [](const FrameSize& s, const Slot& slot) {
       StreamCopy(slot.copy, slot.source, 2 * Pixels(s));
     },
     0},
    {"gray16/memcpy",
     [](const FrameSize& s, const Slot& slot) {
       std::memcpy(slot.copy, slot.source, 2 * Pixels(s));
     },
     0},
    {"bgr_planes/ours", ExtractOurs, 32},
    {"bgr_planes_3pass/ours", ExtractOurs, 8},
    {"bgr_planes/stream",
     [](const FrameSize& s, const Slot& slot) {
       StreamCopy(slot.copy, slot.source, 3 * Pixels(s));
     },
     0},
    {"bgr_planes/memcpy",
     [](const FrameSize& s, const Slot& slot) {
       std::memcpy(slot.copy, slot.source, 3 * Pixels(s));
     },
     0},
    {"bgr_planes/libyuv", ExtractLibyuv, 0},
    {"bgr_planes/opencv", ExtractOpenCv, 0},
};

// Each kernel set this machine runs, side by side, on the one-pass extraction with the stores
// the frame size takes: whether the fastest set the module picks is worth its instructions.
void ExtractWithKernels(benchmark::State& state, const FrameSize& size, bool cold,
                        const frame_copy_kernels::KernelSet* kernels) {
  const Pool& pool = PoolFor(size);
  const auto store = frame_copy_frames::StoreFor(3 * Pixels(size));
  size_t next = 0;
  for (auto _ : state) {
    const Slot& slot = pool.slots[next];
    frame_copy_frames::ExtractOnePass(*kernels, store, slot.source, size.width, size.height,
                                      slot.planes[0], slot.planes[1], slot.planes[2]);
    if (cold) next = next + 1 == pool.slots.size() ? 0 : next + 1;
    benchmark::ClobberMemory();
  }
}

void RunContender(benchmark::State& state, const FrameSize& size, bool cold,
                  const Contender& contender) {
  const Pool& pool = PoolFor(size);
  if (contender.cache_kib != 0) kshost::SetCpuCacheAnswer(contender.cache_kib);
  size_t next = 0;
  for (auto _ : state) {
    contender.body(size, pool.slots[next]);
    if (cold) next = next + 1 == pool.slots.size() ? 0 : next + 1;
    benchmark::ClobberMemory();
  }
  if (contender.cache_kib != 0) kshost::ClearCpuCacheAnswer();
}

// "bgr_planes/ours" at "5mp" cold: "bgr_planes/ours/5mp_cold".
std::string BenchmarkName(const char* contender, const char* size, bool cold) {
  return std::string(contender) + "/" + size + (cold ? "_cold" : "_warm");
}

void RegisterAll() {
  for (const FrameSize& size : kSizes) {
    for (const bool cold : {true, false}) {
      for (const Contender& contender : kContenders) {
        benchmark::RegisterBenchmark(BenchmarkName(contender.name, size.name, cold).c_str(),
                                     [&size, cold, &contender](benchmark::State& state) {
                                       RunContender(state, size, cold, contender);
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->MinTime(0.1)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
      }
      for (const frame_copy_kernels::KernelSet* kernels :
           frame_copy_kernels::AvailableKernelSets()) {
        const std::string contender = std::string("bgr_planes/kernels_") + kernels->name;
        benchmark::RegisterBenchmark(BenchmarkName(contender.c_str(), size.name, cold).c_str(),
                                     [&size, cold, kernels](benchmark::State& state) {
                                       ExtractWithKernels(state, size, cold, kernels);
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->MinTime(0.1)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
      }
    }
  }
}

// The name a ratio goes by: the large frames out of cache carry no suffix.
std::string RatioSize(const FrameSize& size, bool cold) {
  if (std::string(size.name) == "vga") return cold ? "vga_cold" : "vga_warm";
  return std::string(size.name) + (cold ? "" : "_warm");
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  MedianRecorder recorder;
  if (!RunInterleaved(argc, argv, &recorder)) return 1;
  const auto& m = recorder.medians();

  struct Comparison {
    const char* copy;  // the ratio's name
    const char* ours;
    const char* reference_family;  // whose stream, memcpy, libyuv and OpenCV entries apply
  };
  constexpr Comparison kComparisons[] = {
      {"gray8", "gray8/ours", "gray8"},
      {"gray16", "gray16/ours", "gray16"},
      {"bgr_planes", "bgr_planes/ours", "bgr_planes"},
      {"bgr_planes_3pass", "bgr_planes_3pass/ours", "bgr_planes"}};
  std::map<std::string, double> printed;
  std::printf("\nTime ratios of the medians (this project / the reference; lower is faster):\n");
  for (const FrameSize& size : kSizes) {
    for (const bool cold : {true, false}) {
      for (const Comparison& c : kComparisons) {
        const double ours = Median(m, BenchmarkName(c.ours, size.name, cold));
        for (const char* reference : {"stream", "memcpy", "libyuv", "opencv"}) {
          const std::string entry = std::string(c.reference_family) + "/" + reference;
          const std::string name =
              std::string("copy.") + c.copy + "." + RatioSize(size, cold) + ".vs_" + reference;
          printed[name] =
              PrintRatio(name, ours, Median(m, BenchmarkName(entry.c_str(), size.name, cold)));
        }
      }
    }
  }
  const struct {
    const char* name;
    double target;
  } kGoals[] = {
      {"copy.gray8.5mp.vs_stream", 1.05},         {"copy.gray8.20mp.vs_stream", 1.05},
      {"copy.gray16.5mp.vs_stream", 1.05},        {"copy.gray16.20mp.vs_stream", 1.05},
      {"copy.bgr_planes.5mp.vs_stream", 1.10},    {"copy.bgr_planes.20mp.vs_stream", 1.10},
      {"copy.bgr_planes.vga_cold.vs_stream", 1.5}};
  // The kernel sets against the streaming copy, and against the fastest one (the module's).
  const auto sets = frame_copy_kernels::AvailableKernelSets();
  for (const FrameSize& size : kSizes) {
    for (const bool cold : {true, false}) {
      if (sets.empty()) break;
      const std::string best = std::string("bgr_planes/kernels_") + sets.back()->name;
      for (const frame_copy_kernels::KernelSet* kernels : sets) {
        const std::string entry = std::string("bgr_planes/kernels_") + kernels->name;
        const double time = Median(m, BenchmarkName(entry.c_str(), size.name, cold));
        const std::string name =
            std::string("copy.bgr_planes.") + RatioSize(size, cold) + "." + kernels->name;
        PrintRatio(name + ".vs_stream", time,
                   Median(m, BenchmarkName("bgr_planes/stream", size.name, cold)));
        if (kernels != sets.back()) {
          PrintRatio(name + ".vs_" + sets.back()->name, time,
                     Median(m, BenchmarkName(best.c_str(), size.name, cold)));
        }
      }
    }
  }
  for (const auto& goal : kGoals) {
    if (const double value = printed[goal.name]; value > 0)
      PrintGoal(goal.name, value, goal.target);
  }
  return 0;
}
