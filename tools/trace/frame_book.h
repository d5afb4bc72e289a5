// What a recording keeps track of beside the calls: which frames it keeps (all, every Nth or
// none), which frame buffers are out and how many pixels each holds, each camera's output
// format and sensor (the sizes that bound what is copied of a frame), and what a frame's
// header claimed beyond them.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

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

  // Decides for a frame just handed out (of `pixels` pixels) and remembers it by its buffer.
  bool TakeFrame(uint64_t buffer, uint64_t pixels = 0);
  bool Kept(uint64_t buffer);
  // The pixels of a frame handed out and not yet released; 0 when unknown.
  uint64_t Pixels(uint64_t buffer);
  void Released(uint64_t buffer);
  void SetOutputFormat(CameraHandle handle, uint32_t format);
  // 0 when the camera's format was never set.
  uint32_t OutputFormat(CameraHandle handle);
  // The sensor's pixels, as the camera's capability answered them; 0 when never asked.
  void SetSensorPixels(CameraHandle handle, uint64_t pixels);
  uint64_t SensorPixels(CameraHandle handle);

  // "all", "none" or "every N".
  std::string PolicyText();

  // A frame whose header claimed more than was copied: kept for a note after the call's record,
  // on the thread that made the call.
  static void NoteMismatch(std::string text);
  static std::vector<std::string> TakeMismatches();

 private:
  struct Frame {
    bool kept = false;
    uint64_t pixels = 0;
  };
  std::mutex mutex_;
  uint32_t every_;
  uint64_t frames_ = 0;
  std::map<uint64_t, Frame> out_;
  std::map<CameraHandle, uint32_t> formats_;
  std::map<CameraHandle, uint64_t> sensors_;
};

// The key of the note that says what a frame header claimed and what was kept.
inline constexpr const char* kFrameSizeNoteKey = "trace.frame_size";
// The key of the note that says a frame's pixels were left out because the writer fell behind.
inline constexpr const char* kFrameDroppedNoteKey = "trace.frame_dropped";

}  // namespace kstrace
