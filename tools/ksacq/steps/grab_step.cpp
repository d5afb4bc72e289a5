// grab -n N (-o PATTERN | --discard) [--async] [--check-sequence] [--max-timeouts K]
// [--max-dropped K]: N grabs on the open camera, each written as one PNG file on the writer's
// threads or streamed away; a progress line on a terminal, one JSON object per frame, and the
// stream's statistics at the end.
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "platform/output_file.h"
#include "tools/ksacq/output/frame_pattern.h"
#include "tools/ksacq/output/frame_sequence.h"
#include "tools/ksacq/output/png_file.h"
#include "tools/ksacq/output/png_writer_pool.h"
#include "tools/ksacq/report/failure_hints.h"
#include "tools/ksacq/report/numbers.h"
#include "tools/ksacq/report/progress_line.h"
#include "tools/ksacq/steps/steps.h"
#include "tools/ksacq/steps/stop_signal.h"
#include "tools/ksacq/steps/stop_watcher.h"

namespace ksacq {
namespace {

using Clock = std::chrono::steady_clock;

// Frames in hand per writer thread: one being written, one waiting.
constexpr size_t kFramesPerWriter = 2;

int32_t SignificantBits(const host::Image& image) {
  if (image.num_bits > 0) return image.num_bits;
  return image.kind == UINT2_IMAGE ? 16 : 8;
}

std::string FrameSummary(int32_t width, int32_t height, const std::vector<host::Image>& images) {
  const std::string kind = images.size() == 3 ? "RGB" : "gray";
  const int32_t bits = images.empty() ? 0 : SignificantBits(images.front());
  return std::to_string(width) + " x " + std::to_string(height) + " " + kind + " " +
         std::to_string(bits) + "-bit";
}

int64_t ImageBytes(const std::vector<host::Image>& images) {
  int64_t bytes = 0;
  for (const host::Image& image : images) {
    bytes += int64_t{image.width} * image.height * (image.kind == UINT2_IMAGE ? 2 : 1);
  }
  return bytes;
}

// The plane the frame number is read from: the gray image, or green (the plane that the
// white-balance gains leave at the chart's own level by default).
const host::Image* NumberPlane(const std::vector<host::Image>& images) {
  if (images.empty()) return nullptr;
  return images.size() == 3 ? &images[1] : &images.front();
}

std::string Count(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

struct Statistics {
  int64_t frames = 0;
  int64_t bytes = 0;
  int64_t timeouts = 0;
  double seconds = 0.0;
  std::vector<double> intervals_ms;  // between the ends of successive frames' grabs
  double first_frame_ms = 0.0;       // from the step's start to the first frame
  int64_t first_frame_bytes = 0;
};

// One JSON object per frame, held back until its file is written.
class FrameLines {
 public:
  explicit FrameLines(const Reporter& reporter) : reporter_(reporter) {}
  void Add(int64_t frame, nlohmann::ordered_json line) { pending_.emplace(frame, std::move(line)); }
  void Emit(int64_t frame, const std::string* file) {
    // A frame without a pending line is ignored, and a line is erased once printed, so no frame is
    // printed twice. A null file leaves the "file" entry out, as for discarded frames.
    const auto line = pending_.find(frame);
    if (line == pending_.end()) return;
    if (file != nullptr) line->second["file"] = *file;
    reporter_.Json(line->second);
    pending_.erase(line);
  }

 private:
  // Held by reference: the reporter has to outlive this object.
  const Reporter& reporter_;
  std::map<int64_t, nlohmann::ordered_json> pending_;
};

// The files a grab has written so far: always frames 1 to `count`, in order.
struct FilesWritten {
  int64_t count = 0;
  std::string first;
  std::string last;
  int64_t failed_frame = 0;  // the first frame that could not be written
  bool noted = false;        // a note on a file written has been shown
};

// Emits the lines of the frames written; false after reporting the first frame that was not.
bool TakeWritten(PngWriterPool& writer, FrameLines& lines, const Reporter& reporter,
                 ProgressLine& progress, FilesWritten* files) {
  // Takes what the writer has finished so far, which may be nothing; it can therefore be called
  // after each frame as well as after the last.
  for (const PngWriterPool::Written& written : writer.TakeDone()) {
    if (!written.ok) {
      // The first failure ends the walk: results after it are not counted and their lines are not
      // printed, which keeps the count a run of frames from 1 without gaps.
      files->failed_frame = written.frame;
      progress.Finish();
      reporter.Problem(
          "grab", "writing frame " + std::to_string(written.frame), written.error,
          written.out_of_memory
              ? "free memory, raise the process's memory limit, or grab smaller frames"
              : "check that the folder of -o exists or can be made, can be written and has room");
      return false;
    }
    // Said once: it holds for the step's other files alike.
    if (!written.note.empty() && !files->noted) {
      reporter.Warning("writing frame " + std::to_string(written.frame), written.note);
      files->noted = true;
    }
    if (files->count == 0) files->first = written.path;
    files->last = written.path;
    ++files->count;
    lines.Emit(written.frame, &written.path);
  }
  return true;
}

// Why a grab ended before its last frame.
struct Stop {
  int signal = 0;             // SIGINT or SIGTERM
  int64_t awaited_frame = 0;  // the frame the camera was awaiting when the signal ended the grab
  int64_t failed_frame = 0;   // the frame that could not be written
  // Zero stands for "did not happen" in both fields, which works because frames are numbered from
  // 1.
  bool happened() const { return signal != 0 || failed_frame != 0; }
};

void ReportSummary(const GrabStep& step, const Statistics& stats, const FrameSequence* sequence,
                   const std::string& frame_summary, const std::string& files, const Stop& stop,
                   const FilesWritten* written, const Reporter& reporter) {
  const char* what = step.async ? "asynchronous grab" : "grab";
  std::string line = std::string(what) + ": " + Count(stats.frames, "frame", "frames");
  if (!frame_summary.empty()) line += ", " + frame_summary;
  // The rates count from the first frame: its wait (a camera's start, a first exposure) would
  // lower them by a fixed amount however long the stream runs.
  double stream_ms = 0.0;
  for (const double interval : stats.intervals_ms) stream_ms += interval;
  const double stream_seconds = stream_ms / 1000.0;
  const bool rates = stats.frames > 1 && stream_seconds > 0.0;
  const double fps = rates ? static_cast<double>(stats.frames - 1) / stream_seconds : 0.0;
  const double mib_per_s = rates ? static_cast<double>(stats.bytes - stats.first_frame_bytes) /
                                       (1024.0 * 1024.0) / stream_seconds
                                 : 0.0;
  if (rates) {
    line += ", " + TextNumber(stats.seconds, Measure::kSeconds) + " s, " +
            TextNumber(fps, Measure::kFramesPerSecond) + " fps, " +
            TextNumber(mib_per_s, Measure::kMibPerSecond) + " MiB/s after the first frame (" +
            TextNumber(stats.first_frame_ms, Measure::kMilliseconds) + " ms)";
  } else {
    line += ", " + TextNumber(stats.seconds * 1000.0, Measure::kMilliseconds) + " ms";
  }
  line += ", " + Count(stats.timeouts, "timeout", "timeouts");
  const bool intervals = !stats.intervals_ms.empty();
  const Spread spread = SpreadOf(stats.intervals_ms);
  if (intervals) {
    line += ", interval min/median/p99/max " + TextNumber(spread.min, Measure::kMilliseconds) +
            "/" + TextNumber(spread.median, Measure::kMilliseconds) + "/" +
            TextNumber(spread.p99, Measure::kMilliseconds) + "/" +
            TextNumber(spread.max, Measure::kMilliseconds) + " ms";
  }
  if (sequence != nullptr) {
    line += ", " + std::to_string(sequence->dropped()) + " dropped";
    if (sequence->out_of_order() > 0) {
      line += ", " + std::to_string(sequence->out_of_order()) + " out of order";
    }
    if (sequence->unreadable() > 0) {
      line += ", " + std::to_string(sequence->unreadable()) + " without a readable number";
    }
  }
  line += ": " + files;
  if (stop.signal != 0) {
    line += "; stopped by " + std::string(StopSignalName(stop.signal)) + " after " +
            std::to_string(stats.frames) + " of " + std::to_string(step.count) + " frames";
    if (stop.awaited_frame != 0) {
      line += ", while frame " + std::to_string(stop.awaited_frame) + " was awaited";
    }
  } else if (stop.failed_frame != 0) {
    line +=
        "; frame " + std::to_string(stop.failed_frame) + " could not be written, nor any after it";
  }
  reporter.Text(line);

  nlohmann::ordered_json summary = {
      {"step", "grab_summary"},
      {"status", H_MSG_OK},
      {"frames", stats.frames},
      {"elapsed_ms", JsonNumber(stats.seconds * 1000.0, Measure::kMilliseconds)},
      {"bytes", stats.bytes}};
  if (stats.frames > 0) {
    summary["first_frame_ms"] = JsonNumber(stats.first_frame_ms, Measure::kMilliseconds);
  }
  if (rates) {
    summary["stream_ms"] = JsonNumber(stream_ms, Measure::kMilliseconds);
    summary["fps"] = JsonNumber(fps, Measure::kFramesPerSecond);
    summary["mib_per_s"] = JsonNumber(mib_per_s, Measure::kMibPerSecond);
  }
  summary["timeouts"] = stats.timeouts;
  if (intervals) {
    summary["interval_ms"] = {{"min", JsonNumber(spread.min, Measure::kMilliseconds)},
                              {"median", JsonNumber(spread.median, Measure::kMilliseconds)},
                              {"p99", JsonNumber(spread.p99, Measure::kMilliseconds)},
                              {"max", JsonNumber(spread.max, Measure::kMilliseconds)}};
  }
  if (sequence != nullptr) {
    summary["dropped"] = sequence->dropped();
    summary["out_of_order"] = sequence->out_of_order();
    summary["unreadable"] = sequence->unreadable();
    if (sequence->first()) summary["first_number"] = *sequence->first();
    if (sequence->last()) summary["last_number"] = *sequence->last();
  }
  summary["written"] = !step.discard;
  if (step.to_stdout) summary["output"] = step.raw ? "stdout raw" : "stdout png";
  if (written != nullptr) {
    summary["files_written"] = written->count;
    summary["last_file"] =
        written->count > 0 ? nlohmann::ordered_json(written->last) : nlohmann::ordered_json();
  }
  if (stop.signal != 0) summary["stopped_by"] = StopSignalName(stop.signal);
  if (stop.awaited_frame != 0) summary["awaited_frame"] = stop.awaited_frame;
  if (stop.failed_frame != 0) summary["failed_frame"] = stop.failed_frame;
  reporter.Json(summary);
}

}  // namespace

bool RunGrab(const GrabStep& step, Session& session) {
  host::Instance* camera = session.Camera();
  if (camera == nullptr) return false;
  const Reporter& reporter = session.reporter();
  std::optional<FramePattern> pattern;
  if (!step.discard && !step.to_stdout) {
    std::string error;
    pattern = FramePattern::Parse(step.pattern, step.count, &error);
    if (!pattern) {
      reporter.Problem("grab", "grab", error, "see `ksacq grab --help`");
      return false;
    }
  }
  const SimulatorLink* simulator = nullptr;
  if (step.check_sequence) {
    simulator = session.Simulator("grab");
    if (simulator == nullptr) return false;
    if (!simulator->ReadsFrameNumbers()) {
      reporter.Problem("grab", "grab --check-sequence",
                       "the simulated library " + simulator->path() +
                           " cannot read frame numbers (it has no KsSimReadFrameNumber)",
                       "rebuild the tree so that the simulated library is current");
      return false;
    }
  }

  const char* what = step.async ? "asynchronous grab" : "grab";
  const Operation operation = step.async ? Operation::kGrabAsync : Operation::kGrab;
  std::unique_ptr<PngWriterPool> writer;
  if (pattern) {
    const size_t workers = PngWriterPool::DefaultWorkers();
    writer = std::make_unique<PngWriterPool>(workers, workers * kFramesPerWriter);
  }
  FrameLines lines(reporter);
  FrameSequence sequence;
  Statistics stats;
  FilesWritten files;
  Stop stop;
  const StopOnSignal stop_on_signal;
  ProgressLine progress(what, step.count);
  std::string frame_summary;
  const Clock::time_point started = Clock::now();
  std::optional<Clock::time_point> last_frame;
  int64_t frame = 1;
  int64_t to_stdout = 0;  // frames written to standard output
  const int stdout_fd = step.to_stdout ? platform::BinaryStandardOutput() : -1;
  // The frames in hand finished, the statistics and the summary: at the end, or from the
  // watcher while a frame is awaited.
  const auto summarize = [&] {
    if (writer) {
      // The frames handed over are finished (after a failure, none is given its name).
      writer->Finish();
      if (stop.failed_frame == 0 && !TakeWritten(*writer, lines, reporter, progress, &files)) {
        stop.failed_frame = files.failed_frame;
      }
    }
    stats.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    progress.Finish();
    std::string written = "discarded";
    if (step.to_stdout) {
      written = Count(to_stdout, "frame", "frames") + (step.raw ? " raw" : " as PNG") +
                " to standard output";
    } else if (pattern && !stop.happened()) {
      written = pattern->Path(1);
      if (step.count > 1) written += " .. " + pattern->Path(step.count);
    } else if (pattern) {
      written = files.count == 0 ? "no file written" : files.first;
      if (files.count > 1) written += " .. " + files.last;
    }
    ReportSummary(step, stats, simulator != nullptr ? &sequence : nullptr, frame_summary, written,
                  stop, pattern ? &files : nullptr, reporter);
  };
  StopWatcher watcher(kStopGrace, [&](int signal) {
    stop.signal = signal;
    stop.awaited_frame = frame;
    summarize();
  });
  std::unique_lock<std::mutex> held(watcher.state());
  bool failed = false;
  while (frame <= step.count) {
    if ((stop.signal = StopSignal()) != 0) break;
    std::vector<host::Image> images;
    const Clock::time_point grab_started = Clock::now();
    held.unlock();
    const host::Result result =
        step.async ? camera->GrabAsync(step.max_delay, &images) : camera->Grab(&images);
    held.lock();
    const Clock::time_point grab_ended = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(grab_ended - grab_started).count();
    if (!result.ok()) {
      // A grab that a stop signal found waiting: stopped, not failed.
      if ((stop.signal = StopSignal()) != 0) {
        stop.awaited_frame = frame;
        break;
      }
      if (result.status == H_ERR_FGTIMEOUT && stats.timeouts < step.max_timeouts) {
        ++stats.timeouts;
        continue;  // the same frame again
      }
      progress.Finish();
      bool write_failed = false;
      if (writer) {
        // The frames grabbed before are written and reported first.
        writer->Finish();
        write_failed = !TakeWritten(*writer, lines, reporter, progress, &files);
      }
      reporter.Failure("grab", std::string(what) + " of frame " + std::to_string(frame), result,
                       FixFor(operation, result.status, ""));
      if (!write_failed) {
        failed = true;
        break;
      }
      // Both at once (short of memory, say): the summary still names the last file written.
      stop.failed_frame = files.failed_frame;
      break;
    }
    ++stats.frames;
    stats.bytes += ImageBytes(images);
    if (stats.frames == 1) {
      stats.first_frame_ms =
          std::chrono::duration<double, std::milli>(grab_ended - started).count();
      stats.first_frame_bytes = stats.bytes;
    }
    if (last_frame) {
      stats.intervals_ms.push_back(
          std::chrono::duration<double, std::milli>(grab_ended - *last_frame).count());
    }
    last_frame = grab_ended;
    const int32_t width = images.empty() ? 0 : images.front().width;
    const int32_t height = images.empty() ? 0 : images.front().height;
    frame_summary = FrameSummary(width, height, images);
    nlohmann::ordered_json line = {{"step", "grab"},
                                   {"status", H_MSG_OK},
                                   {"frame", frame},
                                   {"width", width},
                                   {"height", height},
                                   {"channels", images.size()},
                                   {"bits", images.empty() ? 0 : SignificantBits(images.front())},
                                   {"ms", JsonNumber(ms, Measure::kMilliseconds)}};
    if (simulator != nullptr) {
      const host::Image* plane = NumberPlane(images);
      const std::optional<uint32_t> number =
          plane != nullptr ? simulator->ReadFrameNumber(*plane) : std::nullopt;
      sequence.Add(number);
      line["number"] = number ? nlohmann::ordered_json(*number) : nlohmann::ordered_json();
    }
    lines.Add(frame, std::move(line));
    if (writer) {
      // Refused once a frame has failed: what failed comes back from the writer.
      if (!writer->Submit(frame, pattern->Path(frame), images)) writer->Finish();
      if (!TakeWritten(*writer, lines, reporter, progress, &files)) {
        stop.failed_frame = files.failed_frame;
        break;
      }
    } else if (step.to_stdout) {
      std::string error;
      if (!WriteFrameTo(stdout_fd, images, step.raw ? FrameForm::kRaw : FrameForm::kPng, &error)) {
        progress.Finish();
        reporter.Problem("grab", "writing frame " + std::to_string(frame) + " to standard output",
                         error, "check the program that reads ksacq's standard output");
        failed = true;
        break;
      }
      ++to_stdout;
      lines.Emit(frame, nullptr);
    } else {
      lines.Emit(frame, nullptr);
    }
    progress.Step();
    ++frame;
  }
  watcher.EndingOnItsOwn();
  held.unlock();
  if (failed) return false;
  // A signal after the last grab still ends the run here.
  if (stop.signal == 0) stop.signal = StopSignal();
  summarize();
  if (stop.happened()) return false;
  if (step.max_dropped && sequence.dropped() > *step.max_dropped) {
    reporter.Problem("grab", what,
                     Count(sequence.dropped(), "frame", "frames") +
                         " dropped, more than --max-dropped " + std::to_string(*step.max_dropped),
                     "the camera made (or was triggered for) frames faster than the grabs "
                     "collected them: write fewer or smaller files (--discard measures the "
                     "stream alone), ease the machine's load, or lower the frame or trigger rate");
    return false;
  }
  return true;
}

}  // namespace ksacq
