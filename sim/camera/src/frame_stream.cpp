#include "sim/camera/src/frame_stream.h"

#include <algorithm>
#include <cmath>

namespace kssim {

void FrameStream::Play(Clock::time_point now) {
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
  TakeFinishedExposures(now);
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / frame_rate_));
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
  const auto period = std::chrono::duration<double>(static_cast<double>(k) / frame_rate_);
  return clock_start_ + std::chrono::duration_cast<Clock::duration>(period);
}

void FrameStream::Advance(Clock::time_point now, const CaptureSettings& capture) {
  TakeFinishedExposures(now);
  if (!playing_ || mode_ != kTriggerContinuous || frame_rate_ <= 0.0) return;
  const double elapsed = std::chrono::duration<double>(now - clock_start_).count();
  // Frame k (from 1) is ready at clock_start + k / rate.
  auto due = static_cast<uint64_t>(std::floor(std::max(elapsed, 0.0) * frame_rate_));
  // Agree with FrameTime exactly, so a wait until NextFrameTime always finds its frame.
  while (FrameTime(due + 1) <= now) ++due;
  while (due > 0 && FrameTime(due) > now) --due;
  if (due <= clock_frames_) return;
  const uint64_t produced = due - clock_frames_;
  // Only the newest frames fit the queue; the others are numbered and dropped.
  if (produced > kQueueCapacity) {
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
  if (queue_.size() >= kQueueCapacity) queue_.pop_front();
  queue_.push_back({next_number_++, capture});
}

}  // namespace kssim
