#include "tools/ksacq/steps/stop_watcher.h"

#include <cstdio>
#include <cstdlib>

#include "tools/ksacq/steps/stop_signal.h"

namespace ksacq {
namespace {

// How often the watcher looks for the signal, which a handler cannot announce otherwise.
constexpr std::chrono::milliseconds kPoll{10};

constexpr char kLeaving[] =
    "ksacq: the camera is still awaiting a frame: ksacq ends without waiting for it (the "
    "system releases the camera as ksacq exits)\n";

}  // namespace

StopWatcher::StopWatcher(std::chrono::milliseconds grace, LastWords last_words)
    : grace_(grace), last_words_(std::move(last_words)), thread_([this] { Watch(); }) {}

StopWatcher::~StopWatcher() {
  EndingOnItsOwn();
  if (thread_.joinable()) thread_.join();
}

void StopWatcher::EndingOnItsOwn() {
  {
    const std::lock_guard<std::mutex> lock(wake_mutex_);
    ending_ = true;
  }
  wake_.notify_all();
}

void StopWatcher::Watch() {
  std::unique_lock<std::mutex> wake_lock(wake_mutex_);
  while (StopSignal() == 0) {
    if (wake_.wait_for(wake_lock, kPoll, [this] { return ending_.load(); })) return;
  }
  if (wake_.wait_for(wake_lock, grace_, [this] { return ending_.load(); })) return;
  wake_lock.unlock();
  // Waits while the step changes its state; a step that has begun to end on its own by then
  // says its own words.
  const std::lock_guard<std::mutex> state_lock(state_);
  if (ending_) return;
  const int signal = StopSignal();
  last_words_(signal);
  std::fflush(stdout);
  std::fputs(kLeaving, stderr);
  std::fflush(stderr);
  std::_Exit(128 + signal);
}

}  // namespace ksacq
