// What a recording keeps track of beside the calls: which frames it keeps (all, every Nth or
// none), which frame buffers are out, and each camera's output format (the size of a
// processed image follows from it).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "camlib/camera_types.h"

namespace kstrace {

class FrameBook {
 public:
  // every 0 keeps none, 1 every frame, n every n-th.
  explicit FrameBook(uint32_t every = 1) : every_(every) {}
  void SetEvery(uint32_t every) {
    std::lock_guard lock(mutex_);
    every_ = every;
  }

  // Decides for a frame just handed out and remembers it by its buffer.
  bool TakeFrame(uint64_t buffer);
  bool Kept(uint64_t buffer);
  void Released(uint64_t buffer);
  void SetOutputFormat(CameraHandle handle, uint32_t format);
  // 0 when the camera's format was never set.
  uint32_t OutputFormat(CameraHandle handle);

  // "all", "none" or "every N".
  std::string PolicyText();

 private:
  std::mutex mutex_;
  uint32_t every_;
  uint64_t frames_ = 0;
  std::set<uint64_t> kept_;
  std::map<CameraHandle, uint32_t> formats_;
};

}  // namespace kstrace
