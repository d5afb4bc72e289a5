// A step that waits inside the host (a grab awaiting a trigger, say) comes back only when the
// camera's grab timeout runs out, and a host need not let a close from another thread end that
// wait. On a stop signal the watcher gives the step a short grace to end on its own;
// if it has not by then, the watcher says the step's last words (its summary so far) and ends
// the process with 128 + the signal's number, leaving the camera to be released as the process
// ends. The step holds state() while it changes what its last words read; the host call that may
// wait is made without it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ksacq {

// The grace a step has to end on its own after the signal: frames of a running camera come
// within it, so that a stop between frames closes the camera as usual.
inline constexpr std::chrono::milliseconds kStopGrace{150};

class StopWatcher {
 public:
  using LastWords = std::function<void(int signal)>;
  StopWatcher(std::chrono::milliseconds grace, LastWords last_words);
  ~StopWatcher();  // EndingOnItsOwn(), then the watch ends
  StopWatcher(const StopWatcher&) = delete;
  StopWatcher& operator=(const StopWatcher&) = delete;

  std::mutex& state() { return state_; }
  // The step ends on its own from here (it reports itself): no last words. Called with state()
  // held, or when the step no longer takes it.
  void EndingOnItsOwn();

 private:
  void Watch();

  const std::chrono::milliseconds grace_;
  const LastWords last_words_;
  std::mutex state_;
  std::atomic<bool> ending_{false};
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  std::thread thread_;  // last: it starts when everything above is ready
};

}  // namespace ksacq
