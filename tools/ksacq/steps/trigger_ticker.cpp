/*
 * Fires a callback at a steady rate on its own thread, which starts in the constructor. The mutex
 * guards the stop flag and the counts.
 */
#include "tools/ksacq/steps/trigger_ticker.h"

#include <chrono>
#include <utility>

namespace ksacq {

TriggerTicker::TriggerTicker(std::string what, double rate, std::function<bool()> fire)
    : what_(std::move(what)), rate_(rate), fire_(std::move(fire)), thread_([this] { Run(); }) {}

TriggerTicker::~TriggerTicker() {
  Stop();
}

// May be called again, as the destructor does after an explicit stop: joinable is then false. It
// must not be called from `fire_`, since the thread would wait for itself.
void TriggerTicker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TriggerTicker::Run() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const std::chrono::duration<double> period(1.0 / rate_);
  std::unique_lock<std::mutex> lock(mutex_);
  for (int64_t tick = 0;; ++tick) {
    const auto due = start + std::chrono::duration_cast<Clock::duration>(period * tick);
    if (wake_.wait_until(lock, due, [this] { return stopping_; })) return;
    // Released during the call, so that Stop can set its flag while a slow trigger runs.
    lock.unlock();
    const bool ok = fire_();
    lock.lock();
    ++(ok ? fired_ : failed_);
    // A trigger that took longer than a period skips the ticks it missed rather than bursting.
    const auto behind = std::chrono::duration<double>(Clock::now() - start) / period;
    // With a period of 100 ms, if tick 2 ends at 450 ms, `behind` is 4.5 and tick becomes 3. The
    // loop raises it to 4, due at 400 ms, which fires at once; tick 3 is skipped.
    if (behind > static_cast<double>(tick + 1)) tick = static_cast<int64_t>(behind) - 1;
  }
}

}  // namespace ksacq
