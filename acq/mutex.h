// The module's lock: a standard mutex that the thread-safety analysis knows as a capability, its
// scoped holder, and the wait on a condition variable with the lock held before and after.
#pragma once

#include <condition_variable>
#include <mutex>

#include "acq/thread_annotations.h"

class KS_CAPABILITY("mutex") Mutex {
 public:
  void lock() KS_ACQUIRE() { mutex_.lock(); }
  void unlock() KS_RELEASE() { mutex_.unlock(); }
  std::mutex& native() { return mutex_; }

 private:
  std::mutex mutex_;
};

class KS_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) KS_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() KS_RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // Lets the lock go while it waits on `changed` until `done()` holds; holds it again on return.
  template <typename Done>
  void WaitUntil(std::condition_variable& changed, Done done) {
    std::unique_lock native(mutex_.native(), std::adopt_lock);
    changed.wait(native, done);
    native.release();
  }

 private:
  Mutex& mutex_;
};
