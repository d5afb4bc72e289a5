// grab -n N -o PATTERN [--async]: N grabs on the open camera, each written as one PNG file, with
// a progress line on a terminal and one JSON object per frame.
#include <chrono>
#include <cstring>

#include "sim/host/ksacq/failure_hints.h"
#include "sim/host/ksacq/frame_pattern.h"
#include "sim/host/ksacq/png_file.h"
#include "sim/host/ksacq/progress_line.h"
#include "sim/host/ksacq/steps.h"

namespace ksacq {
namespace {

// A bit count of zero or less counts as not given, and the sample type's full width is used
// instead; a 12-bit image held in 16-bit samples still reports 12.
int32_t SignificantBits(const kshost::Image& image) {
  if (image.num_bits > 0) return image.num_bits;
  return image.kind == UINT2_IMAGE ? 16 : 8;
}

// Three images are taken as colour planes and any other number as gray, giving for example "640 x
// 480 RGB 12-bit". The bit depth is read from the first image alone.
std::string FrameSummary(int32_t width, int32_t height, const std::vector<kshost::Image>& images) {
  const std::string kind = images.size() == 3 ? "RGB" : "gray";
  const int32_t bits = images.empty() ? 0 : SignificantBits(images.front());
  return std::to_string(width) + " x " + std::to_string(height) + " " + kind + " " +
         std::to_string(bits) + "-bit";
}

}  // namespace

bool RunGrab(const GrabStep& step, Session& session) {
  kshost::Instance* camera = session.Camera();
  if (camera == nullptr) return false;
  const Reporter& reporter = session.reporter();
  std::string error;
  // The pattern is parsed together with the count before the first grab, so a bad pattern costs no
  // frame and leaves no file.
  const auto pattern = FramePattern::Parse(step.pattern, step.count, &error);
  if (!pattern) {
    reporter.Problem("grab", "grab", error, "see `ksacq grab --help`");
    return false;
  }
  const char* what = step.async ? "asynchronous grab" : "grab";
  const Operation operation = step.async ? Operation::kGrabAsync : Operation::kGrab;
  ProgressLine progress(what, step.count);
  std::string last_summary;
  for (int64_t frame = 1; frame <= step.count; ++frame) {
    // Declared inside the loop, so each grab starts with an empty list and no image of the
    // previous frame can slip into the next file.
    std::vector<kshost::Image> images;
    // The clock spans the grab call alone; writing the PNG is not part of "ms". A steady clock
    // keeps the figure right when the system time is changed.
    const auto started = std::chrono::steady_clock::now();
    const kshost::Result result =
        step.async ? camera->GrabAsync(step.max_delay, &images) : camera->Grab(&images);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    if (!result.ok()) {
      // The progress line is ended before the failure is reported. The run stops at the first
      // failure, and files of earlier frames stay on disk.
      progress.Finish();
      reporter.Failure("grab", std::string(what) + " of frame " + std::to_string(frame), result,
                       FixFor(operation, result.status, ""));
      return false;
    }
    const std::string path = pattern->Path(frame);
    if (!WritePng(path, images, &error)) {
      progress.Finish();
      reporter.Problem("grab", "writing frame " + std::to_string(frame), error,
                       "check that the folder of -o exists or can be made, and can be written");
      return false;
    }
    const FGInstance& record = camera->record();
    last_summary = FrameSummary(record.image_width, record.image_height, images);
    // Sent only after the file is written, so a frame listed with H_MSG_OK has its PNG complete.
    reporter.Json({{"step", "grab"},
                   {"status", H_MSG_OK},
                   {"frame", frame},
                   {"file", path},
                   {"width", record.image_width},
                   {"height", record.image_height},
                   {"channels", images.size()},
                   {"bits", images.empty() ? 0 : SignificantBits(images.front())},
                   {"ms", ms}});
    progress.Step();
  }
  progress.Finish();
  const std::string first = pattern->Path(1);
  // Several frames are shown by their first and last path, a single one by its path alone.
  const std::string files = step.count == 1 ? first : first + " .. " + pattern->Path(step.count);
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f", progress.Rate());
  reporter.Text(std::string(what) + ": " + std::to_string(step.count) + " frame" +
                (step.count == 1 ? "" : "s") + ", " + last_summary + ", " + rate +
                " fps: " + files);
  return true;
}

}  // namespace ksacq
