// One simulated camera: its model and device record, the tables it hands out, and the state an
// open camera keeps (settings, region, stream, raw buffers handed out), behind its own lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "camlib/camera_types.h"
#include "sim/camera/src/camera_model.h"
#include "sim/camera/src/frame_stream.h"
#include "sim/camera/src/image_pipeline.h"
#include "sim/camera/src/scene.h"
#include "sim/camera/src/settings_store.h"

namespace kssim {

// Tables the capability record points into. They stay while the camera's handle that read them
// is open, even when the camera is replaced meanwhile (the library keeps them for that handle).
struct CapabilityTables {
  CapabilityTables() { ++live; }
  ~CapabilityTables() { --live; }
  CapabilityTables(const CapabilityTables&) = delete;
  CapabilityTables& operator=(const CapabilityTables&) = delete;

  std::vector<CameraMediaType> media_types;
  std::vector<CameraResolution> presets;

  // How many there are, for the control API: kept tables are seen to go.
  static inline std::atomic<int> live{0};
};

using CameraLock = std::unique_lock<std::mutex>;

class Camera {
 public:
  Camera(CameraModel model, const CameraDeviceInfo& record);
  // The settings store and the renderer point at the model: a camera stays where it was made.
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  // Fixed from construction on; read without the lock.
  const CameraModel& model() const { return model_; }
  const CameraDeviceInfo& record() const { return record_; }
  const std::shared_ptr<CapabilityTables>& tables() const { return tables_; }
  // Renders frames without the lock; safe from several threads.
  SceneRenderer& renderer() { return renderer_; }

  // Guards everything below. Calls on different cameras never wait for each other.
  std::mutex mutex;
  // Signalled whenever a frame may have become available or a handle went away.
  std::condition_variable frame_event;

  // Back to the state of a camera that has just been switched on.
  void ResetToDefaults();

  void FillCapability(CameraCapability& capability) const;

  const CameraResolution& resolution() const { return resolution_; }
  // Applies a preset or a custom region; answers a library status.
  int32_t SetResolution(const CameraResolution& requested);

  SettingsStore& settings() { return settings_; }
  const SettingsStore& settings() const { return settings_; }
  FrameStream& stream() { return stream_; }
  std::vector<float>& denoise_weights() { return denoise_weights_; }

  CaptureSettings Capture() const;
  ProcessSettings Processing() const;

  // Raw buffers handed out: owned here until released. Released buffers are kept for the next
  // frames, so that a frame does not map fresh pages.
  std::unique_ptr<RawFrame> SpareFrame();
  uint8_t* HandOut(std::unique_ptr<RawFrame> frame);
  bool Release(const uint8_t* raw);
  // The frame behind a raw buffer handed out, kept alive for the caller; null when none.
  std::shared_ptr<const RawFrame> Outstanding(const uint8_t* raw) const;
  size_t outstanding_count() const { return outstanding_.size(); }

  bool HasHandle(CameraHandle handle) const;
  // The first handle opens the camera: planned unplugs count their frames and time from here.
  void AddHandle(CameraHandle handle);
  void RemoveHandle(CameraHandle handle);
  CameraHandle first_handle() const { return handles_.empty() ? 0 : handles_.front(); }
  bool is_open() const { return !handles_.empty(); }
  uint32_t last_frame_number() const { return last_frame_number_; }

  // ---- Failures of the field: unplugged and back ----
  // The faults from the model on; changed at run time by the control API. Stalls, jitter and
  // the first frame number take effect at the next open.
  const FaultModel& faults() const { return faults_; }
  void SetFaults(const FaultModel& faults);
  // Brings the presence up to `now`: a planned unplug that is due starts, an unplug whose time
  // is over ends. A camera whose handles do not survive comes back closed: the handles it had
  // are answered, for the caller to forget them.
  std::vector<CameraHandle> UpdatePresence(Clock::time_point now);
  bool unplugged() const { return unplugged_; }
  // Unplugged from now for for_ms (-1: until Replug). Waiting calls wake.
  void Unplug(Clock::time_point now, int32_t for_ms);
  // Back at the next presence update.
  void Replug(Clock::time_point now);
  // When the presence changes by itself next; nothing when it does not.
  std::optional<Clock::time_point> NextPresenceChange() const;

 private:
  static constexpr size_t kSpareFrames = 4;

  CameraModel model_;
  CameraDeviceInfo record_;
  std::shared_ptr<CapabilityTables> tables_;
  SceneRenderer renderer_;
  SettingsStore settings_;
  CameraResolution resolution_{};
  FrameStream stream_;
  std::vector<float> denoise_weights_;
  std::map<const uint8_t*, std::shared_ptr<RawFrame>> outstanding_;
  std::vector<std::unique_ptr<RawFrame>> spare_;
  std::vector<CameraHandle> handles_;
  uint32_t last_frame_number_ = 0;
  FaultModel faults_;
  bool unplugged_ = false;
  std::optional<Clock::time_point> back_at_;  // nothing: until a replug
  bool planned_unplug_done_ = false;          // a planned unplug happens once
  Clock::time_point opened_at_{};
  uint64_t frames_released_ = 0;  // since the open
};

}  // namespace kssim
