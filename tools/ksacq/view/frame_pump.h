// The grabbing thread of the view: grabs frame after frame while the stream runs (after the
// camera's trigger, in a trigger mode), encodes each as JPEG, measures it, and keeps the latest
// for the page, which pulls one when it has shown the one before (a slow browser skips frames
// instead of piling them up).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/ksacq/output/frame_sequence.h"
#include "tools/ksacq/view/frame_stats.h"
#include "tools/ksacq/view/jpeg_encoder.h"
#include "tools/ksacq/view/view_camera.h"

namespace ksacq {

enum class StreamMode { kPaused, kGrab, kAsync };
const char* StreamModeName(StreamMode mode);

struct JpegFrame {
  int64_t count = 0;  // frames grabbed up to this one, this one included
  std::shared_ptr<const std::vector<unsigned char>> jpeg;
};

class FramePump {
 public:
  explicit FramePump(ViewCamera& camera);
  ~FramePump();  // Stop()
  // Stops the thread after the grab under way; the requests waiting for a frame return at once.
  void Stop();
  FramePump(const FramePump&) = delete;
  FramePump& operator=(const FramePump&) = delete;

  // A frame newer than `after`, waiting up to `wait` for one; nothing when none came.
  std::optional<JpegFrame> FrameAfter(int64_t after, std::chrono::milliseconds wait);
  // The stream's figures and the last frame's measures.
  nlohmann::ordered_json Stats();

  void SetMode(StreamMode mode);
  // The region the focus is measured over; nothing for the whole frame.
  void SetFocusRegion(const std::optional<Region>& region);
  // Sets a parameter for the page; after trigger_mode, the mode is read again before the next
  // grab.
  CameraAnswer SetParameter(const std::string& name, const nlohmann::json& value);
  // In software trigger mode, a frame is grabbed after each trigger sent through here.
  CameraAnswer SoftwareTrigger();

 private:
  void Run();
  // Encodes and measures the frame unless one was shown a moment ago; whether it was shown.
  bool Publish(const FramePlanes& planes);

  ViewCamera& camera_;
  JpegEncoder encoder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  StreamMode mode_ = StreamMode::kGrab;
  bool read_trigger_mode_ = true;
  int64_t trigger_mode_ = 0;
  int64_t triggers_pending_ = 0;
  std::optional<Region> focus_region_;

  // What the page is shown, under mutex_.
  JpegFrame latest_;
  int64_t grabbed_ = 0;
  std::chrono::steady_clock::time_point shown_at_;
  int64_t timeouts_ = 0;
  int64_t failures_ = 0;
  std::string last_failure_;
  std::optional<uint32_t> number_;
  FrameSequence sequence_;
  std::deque<std::chrono::steady_clock::time_point> recent_;  // frame times of the last second
  FrameStats measures_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bits_ = 0;

  std::thread thread_;  // last: it starts when everything above is ready
};

}  // namespace ksacq
