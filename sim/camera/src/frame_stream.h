// When frames exist: play and pause, the trigger modes, the frame clock of continuous mode and
// the bounded queue of captured frames that wait to be taken.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "sim/camera/src/test_pattern.h"

namespace kssim {

using Clock = std::chrono::steady_clock;

inline constexpr int kTriggerContinuous = 0;
inline constexpr int kTriggerSoftware = 1;
inline constexpr int kTriggerHardware = 2;

// A frame the sensor has captured: its number and the settings it was captured with. Pixels are
// rendered when it is taken, so frames that are dropped cost nothing.
struct CapturedFrame {
  uint32_t number = 0;
  CaptureSettings capture;
};

class FrameStream {
 public:
  static constexpr size_t kQueueCapacity = 4;

  explicit FrameStream(double frame_rate) : frame_rate_(frame_rate) {}

  void Play(Clock::time_point now);
  void Pause();
  bool playing() const { return playing_; }
  void SetTriggerMode(int mode, Clock::time_point now);
  int trigger_mode() const { return mode_; }
  void Clear() { queue_.clear(); }
  // A software or hardware trigger: one frame, if the stream plays and the mode matches.
  bool Trigger(int source_mode, const CaptureSettings& capture);

  // Captures the frames that the continuous clock has produced up to now.
  void Advance(Clock::time_point now, const CaptureSettings& capture);
  // The oldest waiting frame; in continuous mode at frame rate 0 one is captured on demand.
  std::optional<CapturedFrame> Take(const CaptureSettings& capture);
  // When the continuous clock produces its next frame; nothing when no frame is coming by itself.
  std::optional<Clock::time_point> NextFrameTime() const;
  size_t queued() const { return queue_.size(); }

 private:
  void Capture(const CaptureSettings& capture);
  Clock::time_point FrameTime(uint64_t k) const;

  double frame_rate_;
  bool playing_ = false;
  int mode_ = kTriggerContinuous;
  Clock::time_point clock_start_{};
  uint64_t clock_frames_ = 0;  // frames the continuous clock has produced since clock_start_
  uint32_t next_number_ = 1;
  std::deque<CapturedFrame> queue_;
};

}  // namespace kssim
