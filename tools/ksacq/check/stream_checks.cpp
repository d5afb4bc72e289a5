// The asynchronous stream at the camera's own rate: frames per second, timeouts, the intervals
// between frames and the drops and stalls they show.
#include <algorithm>
#include <cmath>
#include <thread>

#include "tools/ksacq/check/checks.h"

namespace ksacq::check {
namespace {

// An interval this much above the median is a stall: the camera sent nothing for that long.
constexpr double kStallMs = 200.0;
// An interval above 1.5 medians stands for frames that did not arrive.
constexpr double kDropFactor = 1.5;

// Whether the camera makes frames at its own pace, so that a long interval shows frames it made
// and the grabs missed. After a pause longer than its period such a camera has a frame ready
// (or one due within its period): a grab takes a fraction of the stream's interval. A camera
// that makes each frame when asked takes as long as in the stream: its intervals are the grab's
// own time, and a long one is the machine's hiccup, not a drop. The fastest of a few pauses
// decides, for a camera that waits for its next frame after each grab.
constexpr int kPauses = 5;
constexpr double kReadyFactor = 0.5;
constexpr std::chrono::milliseconds kShortestPause{5};

bool MakesFramesAtItsOwnPace(host::Instance& camera, double median_ms, int64_t* timeouts) {
  const auto pause = std::max<std::chrono::duration<double, std::milli>>(
      kShortestPause, std::chrono::duration<double, std::milli>(2.0 * median_ms));
  double fastest = 0.0;
  for (int i = 0; i < kPauses; ++i) {
    std::this_thread::sleep_for(pause);
    const auto began = Clock::now();
    const host::Result result = camera.GrabAsync(-1.0);
    const double ms = Milliseconds(Clock::now() - began);
    if (!result.ok()) {
      ++*timeouts;
      continue;
    }
    if (i == 0 || ms < fastest) fastest = ms;
  }
  return fastest < kReadyFactor * median_ms;
}

}  // namespace

CheckResult CheckStream(CheckContext& context) {
  const auto duration = std::chrono::milliseconds(context.options().quick ? 600 : 3000);
  std::string problem;
  std::unique_ptr<host::Instance> camera = context.Open(&problem);
  if (!camera) return Fail(problem);
  if (const auto r = camera->GrabStart(-1.0); !r.ok()) return Fail("start " + StatusText(r));
  // The first frame may wait for the stream to start; the intervals count from it.
  if (const auto r = camera->GrabAsync(-1.0); !r.ok()) return Fail("first frame " + StatusText(r));
  std::vector<double> intervals;
  int64_t frames = 1;
  int64_t timeouts = 0;
  const auto start = Clock::now();
  auto last = start;
  while (Clock::now() - start < duration) {
    const host::Result result = camera->GrabAsync(-1.0);
    const auto now = Clock::now();
    if (!result.ok()) {
      if (result.status != H_ERR_FGTIMEOUT) return Fail("grab " + StatusText(result));
      ++timeouts;
      continue;
    }
    ++frames;
    intervals.push_back(Milliseconds(now - last));
    last = now;
  }
  const double seconds = Milliseconds(Clock::now() - start) / 1000.0;
  const Spread spread = SpreadOf(intervals);
  const double median = spread.median;
  int64_t dropped = 0;
  int64_t stalls = 0;
  for (const double interval : intervals) {
    if (median > 0.0 && interval > kDropFactor * median) {
      dropped += std::max<int64_t>(std::llround(interval / median) - 1, 1);
    }
    if (interval > median + kStallMs) ++stalls;
  }
  int64_t pause_timeouts = 0;
  const bool own_pace = median > 0.0 && MakesFramesAtItsOwnPace(*camera, median, &pause_timeouts);
  timeouts += pause_timeouts;
  const std::string seen =
      std::to_string(frames) + " frames, " +
      TextNumber(static_cast<double>(frames - 1) / seconds, Measure::kFramesPerSecond) +
      " frames/s, " + std::to_string(timeouts) + " timeouts, interval min " +
      TextNumber(spread.min, Measure::kMilliseconds) + " median " +
      TextNumber(median, Measure::kMilliseconds) + " p99 " +
      TextNumber(spread.p99, Measure::kMilliseconds) + " max " +
      TextNumber(spread.max, Measure::kMilliseconds) + " ms, " +
      (own_pace ? std::to_string(dropped) + " dropped by the intervals"
                : "no drop can show (the camera makes each frame when asked)");
  if (timeouts > 0) return Fail(seen);
  if (stalls > 0) return Fail(seen + ", " + std::to_string(stalls) + " stalls");
  return Pass(seen);
}

}  // namespace ksacq::check
