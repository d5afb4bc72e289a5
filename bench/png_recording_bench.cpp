// Recording PNG files on 2, 4 and 8 processors (taskset): `ksacq start grab --async -n N -o …`
// on a simulated 1280 × 1024 colour camera that delivers frames on demand, against ffmpeg,
// libpng and libspng (png_reference_encoder, on as many threads as processors) encoding the
// same frames (read from a raw file) with the same zlib level and row filter. All are programs
// run by the benchmark, timed by the wall clock from start to end, as a user would time them.
// Prints frames per second and the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "bench/child_process.h"
#include "bench/median_recorder.h"
#include "bench/module_setup.h"
#include "bench/ratio_lines.h"
#include "tools/ksacq/output/png_file.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 1024;
constexpr int kFrames = 100;

constexpr const char* kCameras = R"({"cameras": [
  {"name": "KS-C1280R", "serial": "C1280R", "color": true, "width": 1280, "height": 1024,
   "sensor_bits": 8, "media_bits": [8], "frame_rate": 0}
]})";

constexpr const char* kProgram = "png_recording_bench";

[[noreturn]] void Fail(const std::string& what) {
  ksbench::Fail(kProgram, what);
}

std::string KsacqCommand(const std::string& output_pattern) {
  return std::string(KS_KSACQ_PATH) + " --device KS-C1280R --color-space BGR24 start grab " +
         "--async -n " + std::to_string(kFrames) + " -o " + output_pattern;
}

// The camera files for ksacq, and the frames it records as one raw RGB file for ffmpeg, in the
// scratch folder (removed when the program ends).
class Recording {
 public:
  static Recording& Get() {
    static Recording recording;
    return recording;
  }
  const std::string& folder() const { return folder_; }
  const std::string& raw_frames() const { return raw_frames_; }  // empty without ffmpeg

 private:
  Recording() : folder_(ksbench::ScratchFolder::Get().path()) {
    ksbench::WriteModuleFiles(kProgram, KS_CAMLIB_DIR, kCameras);
    if (!HaveProgram("ffmpeg")) return;
    const ChildRun recorded = RunChild(KsacqCommand(folder_ + "/first/f%04d.png"));
    if (recorded.exit_code != 0) Fail("ksacq cannot record: " + recorded.output);
    const ChildRun decoded =
        RunChild("ffmpeg -hide_banner -loglevel error -i " + folder_ +
                 "/first/f%04d.png -f rawvideo -pix_fmt rgb24 -y " + folder_ + "/frames.raw");
    if (decoded.exit_code != 0) Fail("ffmpeg cannot decode ksacq's files: " + decoded.output);
    std::filesystem::remove_all(folder_ + "/first");
    raw_frames_ = folder_ + "/frames.raw";
  }
  std::string folder_;
  std::string raw_frames_;
};

// Runs `command` (writing into `output_folder`) on the first `processors` processors; the time
// per frame is the iteration's time.
void RunRecordings(benchmark::State& state, int processors, const std::string& output_folder,
                   const std::string& command) {
  if (static_cast<int>(std::thread::hardware_concurrency()) < processors) {
    state.SkipWithError("the machine has fewer processors");
    return;
  }
  const std::string taskset = "taskset -c 0-" + std::to_string(processors - 1) + " ";
  for (auto _ : state) {
    std::filesystem::remove_all(output_folder);
    std::filesystem::create_directories(output_folder);
    const ChildRun run = RunChild(taskset + command);
    if (run.exit_code != 0) {
      state.SkipWithError(("the recording failed: " + run.output).c_str());
      break;
    }
    state.SetIterationTime(run.seconds / kFrames);
  }
  std::filesystem::remove_all(output_folder);
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Ksacq(benchmark::State& state, int processors) {
  const std::string out = Recording::Get().folder() + "/ksacq";
  RunRecordings(state, processors, out, KsacqCommand(out + "/f%04d.png"));
}

// libpng or libspng at ksacq's level and filter, one thread a processor.
void BM_Reference(benchmark::State& state, const char* library, int processors) {
  const Recording& recording = Recording::Get();
  if (recording.raw_frames().empty()) {
    state.SkipWithError("ffmpeg is missing (it decodes the frames): install ffmpeg");
    return;
  }
  const std::string out = recording.folder() + "/" + library;
  RunRecordings(state, processors, out,
                std::string(KS_PNG_REFERENCE_PATH) + " " + library + " " +
                    std::to_string(ksacq::kPngCompressionLevel) + " " + std::to_string(processors) +
                    " " + recording.raw_frames() + " " + std::to_string(kWidth) + " " +
                    std::to_string(kHeight) + " " + std::to_string(kFrames) + " " + out);
}
void BM_Libpng(benchmark::State& state, int processors) {
  BM_Reference(state, "png", processors);
}
void BM_Libspng(benchmark::State& state, int processors) {
  BM_Reference(state, "spng", processors);
}

// ksacq's PNG writer: zlib at its level, every row with the "up" filter.
void BM_Ffmpeg(benchmark::State& state, int processors) {
  const Recording& recording = Recording::Get();
  if (recording.raw_frames().empty()) {
    state.SkipWithError("ffmpeg is missing: install ffmpeg");
    return;
  }
  const std::string out = recording.folder() + "/ffmpeg";
  RunRecordings(state, processors, out,
                "ffmpeg -hide_banner -loglevel error -f rawvideo -pix_fmt rgb24 -s " +
                    std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -i " +
                    recording.raw_frames() + " -c:v png -compression_level " +
                    std::to_string(ksacq::kPngCompressionLevel) + " -pred up -y " + out +
                    "/f%04d.png");
}

constexpr int kRepetitions = 9;  // two-processor runs vary by a fifth from run to run

#define KS_RECORDING_BENCHMARK(fn, name, ...) \
  BENCHMARK_CAPTURE(fn, name, __VA_ARGS__)    \
      ->Unit(benchmark::kMillisecond)         \
      ->UseManualTime()                       \
      ->Iterations(1)                         \
      ->Repetitions(kRepetitions)             \
      ->ReportAggregatesOnly(true)

KS_RECORDING_BENCHMARK(BM_Ksacq, cores_2, 2);
KS_RECORDING_BENCHMARK(BM_Ffmpeg, cores_2, 2);
KS_RECORDING_BENCHMARK(BM_Libpng, cores_2, 2);
KS_RECORDING_BENCHMARK(BM_Libspng, cores_2, 2);
KS_RECORDING_BENCHMARK(BM_Ksacq, cores_4, 4);
KS_RECORDING_BENCHMARK(BM_Ffmpeg, cores_4, 4);
KS_RECORDING_BENCHMARK(BM_Libpng, cores_4, 4);
KS_RECORDING_BENCHMARK(BM_Libspng, cores_4, 4);
KS_RECORDING_BENCHMARK(BM_Ksacq, cores_8, 8);
KS_RECORDING_BENCHMARK(BM_Ffmpeg, cores_8, 8);
KS_RECORDING_BENCHMARK(BM_Libpng, cores_8, 8);
KS_RECORDING_BENCHMARK(BM_Libspng, cores_8, 8);

}  // namespace

int main(int argc, char** argv) {
  Recording::Get();  // the frames for ffmpeg, before any timing
  MedianRecorder recorder;
  if (!RunInterleaved(argc, argv, &recorder)) return 1;
  const auto& m = recorder.medians();
  std::printf(
      "\n%d frames of %d x %d RGB as PNG files, time per frame ksacq / the reference "
      "(medians):\n",
      kFrames, kWidth, kHeight);
  for (const char* cores : {"cores_2", "cores_4", "cores_8"}) {
    const double ours = Median(m, std::string("BM_Ksacq/") + cores);
    if (ours > 0.0) std::printf("ksacq on %s: %.1f frames/s\n", cores, 1000.0 / ours);
    for (const auto& [reference, target] :
         {std::pair{"ffmpeg", 1.0}, std::pair{"libpng", 1.0}, std::pair{"libspng", 1.0}}) {
      std::string entry = reference;
      entry[0] = static_cast<char>(entry[0] - 'a' + 'A');
      const std::string name = std::string("png.ksacq.") + cores + ".vs_" + reference;
      const double ratio = PrintRatio(name, ours, Median(m, "BM_" + entry + "/" + cores));
      if (ratio > 0.0) PrintGoal(name, ratio, target);
    }
  }
  return 0;
}
