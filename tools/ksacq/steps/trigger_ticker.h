// Triggers at a rate: a background thread calls the trigger at t0 + k / rate (k = 0, 1, ...)
// until it is stopped, and counts what it fired and what failed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace ksacq {

class TriggerTicker {
 public:
  // `fire` answers false when a trigger failed; it runs on the ticker's thread.
  TriggerTicker(std::string what, double rate, std::function<bool()> fire);
  ~TriggerTicker();
  TriggerTicker(const TriggerTicker&) = delete;
  TriggerTicker& operator=(const TriggerTicker&) = delete;

  // Stops the thread (at once, also in the middle of a wait) and waits for it.
  void Stop();

  const std::string& what() const { return what_; }
  double rate() const { return rate_; }
  // Valid after Stop.
  int64_t fired() const { return fired_; }
  int64_t failed() const { return failed_; }

 private:
  void Run();

  std::string what_;
  double rate_;
  std::function<bool()> fire_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  int64_t fired_ = 0;
  int64_t failed_ = 0;
  std::thread thread_;
};

}  // namespace ksacq
