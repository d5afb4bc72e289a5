/*
 * Decides which frames exist at a given time and holds the captured ones until they are taken.
 * Frames come from the continuous clock in Advance, from triggers, at once or after a wait in
 * exposures_, or on demand in Take at frame rate 0; all of them get their number in Capture.
 * Nothing here reads the time or waits: the caller passes the time in, and calls Advance before
 * Take so that due frames have reached the queue.
 */
#include "sim/camera/src/frame_stream.h"

#include <algorithm>
#include <cmath>

namespace kssim {
namespace {

// A fixed spread in [0, 1) for frame k, so that the same frame is always as late.
double Spread(uint64_t k) {
  uint64_t z = k + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits fit a double exactly, and dividing by 2^53 keeps the result below 1.
  return static_cast<double>(z >> 11) / 9007199254740992.0;
}

}  // namespace

FrameStream::FrameStream(double frame_rate, const FaultModel& faults)
    : frame_rate_(frame_rate), next_number_(faults.first_frame_number) {
  if (frame_rate_ <= 0.0) return;
  if (faults.stall_every_frames > 0 && faults.stall_ms > 0) {
    stall_every_ = faults.stall_every_frames;
    stall_ = std::chrono::duration<double>(faults.stall_ms / 1000.0);
  }
  // Below one period, so that frames stay in order.
  const double period = 1.0 / frame_rate_;
  // At 10 frames a second, a jitter of 150 ms is cut to 90 ms.
  jitter_ = std::chrono::duration<double>(std::min(faults.jitter_ms / 1000.0, 0.9 * period));
}

void FrameStream::Play(Clock::time_point now) {
  // A repeated Play must not restart the running clock. next_number_ is not reset below, so
  // numbering goes on across a pause.
  if (playing_) return;
  playing_ = true;
  clock_start_ = now;
  clock_frames_ = 0;
  sensor_free_ = now;
}

void FrameStream::Pause() {
  playing_ = false;
  queue_.clear();
  exposures_.clear();
}

void FrameStream::SetTriggerMode(int mode, Clock::time_point now) {
  // A new mode starts from an empty queue; continuous mode starts its clock afresh.
  mode_ = mode;
  queue_.clear();
  exposures_.clear();
  clock_start_ = now;
  clock_frames_ = 0;
  sensor_free_ = now;
}

bool FrameStream::Trigger(int source_mode, Clock::time_point now, const CaptureSettings& capture) {
  if (!playing_ || mode_ != source_mode) return false;
  if (frame_rate_ <= 0.0) {
    Capture(capture);
    return true;
  }
  // Done first, so that earlier triggers get the lower numbers and no longer count against the
  // capacity.
  TakeFinishedExposures(now);
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / frame_rate_));
  // At 10 frames a second, triggers at 0, 20 and 40 ms on a free sensor give one frame at once and
  // two exposures done at 100 and 200 ms.
  if (now >= sensor_free_) {
    sensor_free_ = now + period;
    Capture(capture);
    return true;
  }
  if (exposures_.size() >= kQueueCapacity) return false;
  exposures_.push_back({sensor_free_, capture});
  sensor_free_ += period;
  return true;
}

void FrameStream::TakeFinishedExposures(Clock::time_point now) {
  while (!exposures_.empty() && exposures_.front().done <= now) {
    Capture(exposures_.front().capture);
    exposures_.pop_front();
  }
}

Clock::time_point FrameStream::FrameTime(uint64_t k) const {
  auto at = std::chrono::duration<double>(static_cast<double>(k) / frame_rate_);
  // The division is between integers: with a stall every 3 frames, frames 1 to 3 have no delay and
  // frame 4 is the first to come one stall later.
  if (stall_every_ > 0 && k > 0) at += static_cast<double>((k - 1) / stall_every_) * stall_;
  if (jitter_.count() > 0.0) at += Spread(k) * jitter_;
  return clock_start_ + std::chrono::duration_cast<Clock::duration>(at);
}

uint64_t FrameStream::DueFrames(Clock::time_point now) const {
  const double elapsed = std::max(std::chrono::duration<double>(now - clock_start_).count(), 0.0);
  const double period = 1.0 / frame_rate_;
  uint64_t due = 0;
  if (stall_every_ > 0) {
    // Each cycle is stall_every_ frames and one stall.
    const double cycle = stall_every_ * period + stall_.count();
    const auto cycles = static_cast<uint64_t>(std::floor(elapsed / cycle));
    const double within = elapsed - static_cast<double>(cycles) * cycle;
    // The cap holds the count during a stall. At 10 frames a second with 200 ms after every 3
    // frames, a cycle is 500 ms; 950 ms is one cycle and 450 ms, so 3 + min(4, 3) = 6.
    due = cycles * static_cast<uint64_t>(stall_every_) +
          std::min<uint64_t>(static_cast<uint64_t>(std::floor(within / period)),
                             static_cast<uint64_t>(stall_every_));
  } else {
    due = static_cast<uint64_t>(std::floor(elapsed * frame_rate_));
  }
  // Agree with FrameTime exactly, so a wait until NextFrameTime always finds its frame.
  while (FrameTime(due + 1) <= now) ++due;
  while (due > 0 && FrameTime(due) > now) --due;
  return due;
}

void FrameStream::Advance(Clock::time_point now, const CaptureSettings& capture) {
  TakeFinishedExposures(now);
  if (!playing_ || mode_ != kTriggerContinuous || frame_rate_ <= 0.0) return;
  // Frame k (from 1) is ready at clock_start + k / rate, later by the stalls and the jitter.
  const uint64_t due = DueFrames(now);
  if (due <= clock_frames_) return;
  const uint64_t produced = due - clock_frames_;
  // Only the newest frames fit the queue; the others are numbered and dropped.
  if (produced > kQueueCapacity) {
    // If 10 frames are due, 6 numbers are skipped and the last 4 are captured, so the reader sees
    // the gap.
    next_number_ += static_cast<uint32_t>(produced - kQueueCapacity);
    queue_.clear();
  }
  for (uint64_t i = 0; i < std::min<uint64_t>(produced, kQueueCapacity); ++i) Capture(capture);
  clock_frames_ = due;
}

std::optional<CapturedFrame> FrameStream::Take(const CaptureSettings& capture) {
  if (!playing_) return std::nullopt;
  if (queue_.empty() && mode_ == kTriggerContinuous && frame_rate_ <= 0.0) Capture(capture);
  if (queue_.empty()) return std::nullopt;
  CapturedFrame frame = queue_.front();
  queue_.pop_front();
  return frame;
}

std::optional<Clock::time_point> FrameStream::NextFrameTime() const {
  if (!exposures_.empty()) return exposures_.front().done;
  if (!playing_ || mode_ != kTriggerContinuous || frame_rate_ <= 0.0) return std::nullopt;
  return FrameTime(clock_frames_ + 1);
}

void FrameStream::Capture(const CaptureSettings& capture) {
  // A full queue loses its oldest frame, whose number is not used again for the new one.
  if (queue_.size() >= kQueueCapacity) queue_.pop_front();
  queue_.push_back({next_number_++, capture});
}

}  // namespace kssim
