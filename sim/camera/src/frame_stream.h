// When frames exist: play and pause, the trigger modes, the frame clock of continuous mode and
// the bounded queue of captured frames that wait to be taken.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "camlib/camera_types.h"
#include "sim/camera/src/camera_model.h"
#include "sim/camera/src/scene.h"

namespace kssim {

using Clock = std::chrono::steady_clock;

// A frame the sensor has captured: its number and the settings it was captured with. Pixels are
// rendered when it is taken, so frames that are dropped cost nothing.
struct CapturedFrame {
  uint32_t number = 0;
  CaptureSettings capture;
};

class FrameStream {
 public:
  static constexpr size_t kQueueCapacity = 4;

  // Frames are numbered from faults.first_frame_number, wrapping after 2^32 - 1; the
  // continuous clock stalls and jitters as the faults say.
  FrameStream(double frame_rate, const FaultModel& faults);

  void Play(Clock::time_point now);
  void Pause();
  bool playing() const { return playing_; }
  void SetTriggerMode(int mode, Clock::time_point now);
  int trigger_mode() const { return mode_; }
  void Clear() { queue_.clear(); }
  // A software or hardware trigger: one frame, if the stream plays and the mode matches. At a
  // frame rate F the sensor takes at most F frames a second in trigger modes too: a trigger
  // while it is busy exposes when the previous frame is done, and one that finds 4 exposures
  // already waiting exposes nothing.
  bool Trigger(int source_mode, Clock::time_point now, const CaptureSettings& capture);

  // Captures the frames that the continuous clock or the triggers have produced up to now.
  void Advance(Clock::time_point now, const CaptureSettings& capture);
  // The oldest waiting frame; in continuous mode at frame rate 0 one is captured on demand.
  std::optional<CapturedFrame> Take(const CaptureSettings& capture);
  // When the next frame is captured by itself; nothing when none is coming.
  std::optional<Clock::time_point> NextFrameTime() const;
  size_t queued() const { return queue_.size(); }

 private:
  void Capture(const CaptureSettings& capture);
  // Triggered exposures whose time has come join the queue.
  void TakeFinishedExposures(Clock::time_point now);
  Clock::time_point FrameTime(uint64_t k) const;
  // The last frame of the continuous clock due by `now`.
  uint64_t DueFrames(Clock::time_point now) const;

  double frame_rate_;
  int32_t stall_every_ = 0;
  std::chrono::duration<double> stall_{0.0};
  std::chrono::duration<double> jitter_{0.0};
  bool playing_ = false;
  int mode_ = kTriggerContinuous;
  Clock::time_point clock_start_{};
  uint64_t clock_frames_ = 0;  // frames the continuous clock has produced since clock_start_
  uint32_t next_number_;
  std::deque<CapturedFrame> queue_;
  // Triggered exposures not yet done, in time order, and when the sensor is free for the next.
  struct Exposure {
    Clock::time_point done;
    CaptureSettings capture;
  };
  std::deque<Exposure> exposures_;
  Clock::time_point sensor_free_{};
};

}  // namespace kssim
