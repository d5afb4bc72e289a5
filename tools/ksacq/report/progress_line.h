// A progress line on standard error ("grab: 12/100 frames, 38.5 fps"), redrawn in place, shown
// only when standard error is a terminal so that logs and pipes stay clean.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ksacq {

class ProgressLine {
 public:
  ProgressLine(std::string label, int64_t total);
  ~ProgressLine();

  // Counts one more frame done; redraws at most a few times a second, and always at the end.
  void Step();
  // Frames per second since the start.
  double Rate() const;
  // Ends the line so that what follows starts on a fresh one.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;

  std::string label_;
  int64_t total_;
  int64_t done_ = 0;
  bool shown_;
  bool drawn_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_draw_{};
};

}  // namespace ksacq
