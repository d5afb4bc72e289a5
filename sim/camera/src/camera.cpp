/*
 * Holds the state of one simulated camera and the rules for changing it: settings, resolution,
 * frames lent to callers, open handles and whether it is plugged in. Settings are read out as
 * value snapshots, one for capturing and one for processing, so that slow work can go on without
 * the camera. A frame passes from the spares to the caller and back through SpareFrame, HandOut
 * and Release. Planned faults count from the first open handle; UpdatePresence must be called for
 * timed ones to happen. The methods take no lock themselves, so callers hold the camera's mutex.
 */
#include "sim/camera/src/camera.h"

#include <algorithm>
#include <cstring>

#include "sim/camera/sim_control.h"

namespace kssim {
namespace {

// Built once per camera and then pointed to by every capability record. A colour model with 12
// bits gets "BayerRG12", a monochrome one with 8 bits "Mono8"; the index of each entry is its
// position in the model's list.
std::shared_ptr<CapabilityTables> MakeTables(const CameraModel& model) {
  auto tables = std::make_shared<CapabilityTables>();
  for (size_t i = 0; i < model.media_bits.size(); ++i) {
    CameraMediaType entry{};
    const std::string text =
        (model.color ? "BayerRG" : "Mono") + std::to_string(model.media_bits[i]);
    // Bounded copy: the description field holds 32 bytes and stays terminated.
    std::strncpy(entry.description, text.c_str(), sizeof(entry.description) - 1);
    entry.index = static_cast<int32_t>(i);
    entry.media_type = MediaTypeCode(model.color, model.media_bits[i]);
    tables->media_types.push_back(entry);
  }
  for (size_t i = 0; i < model.presets.size(); ++i) {
    tables->presets.push_back(PresetRecord(model.presets[i], static_cast<int32_t>(i)));
  }
  return tables;
}

}  // namespace

Camera::Camera(CameraModel model, const CameraDeviceInfo& record)
    : model_(std::move(model)),
      record_(record),
      tables_(MakeTables(model_)),
      renderer_(model_),
      settings_(model_),
      stream_(model_.frame_rate, model_.faults),
      faults_(model_.faults) {
  ResetToDefaults();
}

// Gives the camera the state it opens with. Handles, plug state and planned faults are left alone,
// and the stream is rebuilt with the current faults, so those set by SetFaults take effect in it
// here.
void Camera::ResetToDefaults() {
  settings_ = SettingsStore(model_);
  // The first preset is the default, so a model needs at least one; at() throws if there is none.
  resolution_ = tables_->presets.at(0);
  stream_ = FrameStream(model_.frame_rate, faults_);
  denoise_weights_.clear();
  // Pointers handed out earlier stop being valid here, except for a frame that a running
  // CameraImageProcess still shares.
  outstanding_.clear();
  spare_.clear();
  last_frame_number_ = 0;
}

void Camera::FillCapability(CameraCapability& capability) const {
  std::memset(&capability, 0, sizeof(capability));
  capability.trigger_mode_count = model_.trigger_modes;
  // Points into tables_ without copying, so the result is usable only as long as those tables
  // exist.
  capability.resolution_presets = tables_->presets.data();
  capability.resolution_preset_count = static_cast<int32_t>(tables_->presets.size());
  capability.media_types = tables_->media_types.data();
  capability.media_type_count = static_cast<int32_t>(tables_->media_types.size());
  capability.analog_gain_step = model_.analog_gain_step;
  capability.analog_gain_min = model_.analog_gain_min;
  capability.analog_gain_max = model_.analog_gain_max;
  capability.sensor_height = model_.height;
  capability.sensor_width = model_.width;
  capability.is_monochrome = model_.color ? 0 : 1;
}

int32_t Camera::SetResolution(const CameraResolution& requested) {
  const auto preset_count = static_cast<int32_t>(tables_->presets.size());
  // A valid preset index settles the request by itself: the other members are ignored and the
  // stored preset is used in full.
  if (requested.preset_index >= 0 && requested.preset_index < preset_count) {
    resolution_ = tables_->presets[requested.preset_index];
    return 0;
  }
  if (requested.preset_index != kCustomResolutionIndex) return kSimStatusBadArgument;
  if (requested.skip_mode != 0 || requested.resample_mask != 0 || requested.zoom_width != 0 ||
      requested.zoom_height != 0) {
    return kSimStatusNotSupported;  // the sensor reduces only by binning, and does not zoom
  }
  // Each binning mode is either 0 or 1, and summing and averaging cannot be combined.
  if (requested.bin_sum_mode > 1 || requested.bin_average_mode > 1 ||
      (requested.bin_sum_mode != 0 && requested.bin_average_mode != 0)) {
    return kSimStatusNotSupported;
  }
  // Added in 64 bits because the values come from the caller: an offset of 2,147,483,647 plus a
  // width of 1 would overflow an int and could slip past the comparison with the sensor width.
  const int64_t right = static_cast<int64_t>(requested.offset_x) + requested.fov_width;
  const int64_t bottom = static_cast<int64_t>(requested.offset_y) + requested.fov_height;
  if (requested.offset_x < 0 || requested.offset_y < 0 || requested.fov_width <= 0 ||
      requested.fov_height <= 0 || right > model_.width || bottom > model_.height) {
    return kSimStatusBadArgument;
  }
  const int32_t factor = requested.bin_sum_mode != 0 || requested.bin_average_mode != 0 ? 2 : 1;
  // Keeps the output at one pixel or more: a region 1 pixel wide would be halved to 0.
  if (requested.fov_width < factor || requested.fov_height < factor) return kSimStatusBadArgument;

  CameraResolution applied{};
  applied.preset_index = kCustomResolutionIndex;
  std::strncpy(applied.description, "Custom", sizeof(applied.description) - 1);
  applied.bin_sum_mode = requested.bin_sum_mode;
  applied.bin_average_mode = requested.bin_average_mode;
  applied.offset_x = requested.offset_x;
  applied.offset_y = requested.offset_y;
  applied.fov_width = requested.fov_width;
  applied.fov_height = requested.fov_height;
  // Integer division drops an odd remainder: a region 641 pixels wide gives 320 with binning and
  // 641 without.
  applied.output_width = requested.fov_width / factor;
  applied.output_height = requested.fov_height / factor;
  applied.sensor_offset_x = requested.offset_x;
  applied.sensor_offset_y = requested.offset_y;
  // Reached only when every check has passed, so a refused request leaves the old resolution
  // working.
  resolution_ = applied;
  return 0;
}

CaptureSettings Camera::Capture() const {
  CaptureSettings capture;
  capture.resolution = resolution_;
  // Exposure and gain are reduced to one brightness at this moment; later changes to either do not
  // reach a capture already made.
  capture.brightness = Brightness(settings_.Value(Setting::kExposureTime),
                                  static_cast<int32_t>(settings_.Value(Setting::kAnalogGain)),
                                  model_.analog_gain_step);
  return capture;
}

ProcessSettings Camera::Processing() const {
  ProcessSettings process;
  process.output_format = static_cast<uint32_t>(settings_.Value(Setting::kIspOutFormat));
  process.mirror_horizontal = settings_.Value(Setting::kMirror, 0, 0) != 0;
  process.mirror_vertical = settings_.Value(Setting::kMirror, 1, 0) != 0;
  process.rotation = static_cast<int32_t>(settings_.Value(Setting::kRotate));
  process.monochrome = settings_.Value(Setting::kMonochrome) != 0;
  process.negative = settings_.Value(Setting::kInverse) != 0;
  process.gain_red = static_cast<int32_t>(settings_.Value(Setting::kGain, 0));
  process.gain_green = static_cast<int32_t>(settings_.Value(Setting::kGain, 1));
  process.gain_blue = static_cast<int32_t>(settings_.Value(Setting::kGain, 2));
  return process;
}

// A reused frame still carries its old bytes and number, so it has to be rendered before it is
// handed out.
std::unique_ptr<RawFrame> Camera::SpareFrame() {
  if (spare_.empty()) return std::make_unique<RawFrame>();
  auto frame = std::move(spare_.back());
  spare_.pop_back();
  return frame;
}

uint8_t* Camera::HandOut(std::unique_ptr<RawFrame> frame) {
  last_frame_number_ = frame->number;
  // The address is read before ownership moves into the map. Moving the pointer leaves the bytes
  // where they are, so the address serves both as the caller's pointer and as the key for Release
  // and Outstanding.
  uint8_t* raw = frame->bytes.data();
  outstanding_[raw] = std::move(frame);
  return raw;
}

bool Camera::Release(const uint8_t* raw) {
  const auto found = outstanding_.find(raw);
  if (found == outstanding_.end()) return false;
  // Taken out of the map before the erase, so this is the only reference left unless someone got
  // the frame through Outstanding.
  std::shared_ptr<RawFrame> frame = std::move(found->second);
  outstanding_.erase(found);
  // A planned unplug after N frames comes once the N-th frame is back, so that it is whole.
  ++frames_released_;
  // With unplug_after_frames at 3, the third release since opening pulls the plug. The done mark
  // keeps later releases from doing it again after the camera is back.
  if (!planned_unplug_done_ && !unplugged_ && faults_.unplug_after_frames > 0 &&
      frames_released_ >= static_cast<uint64_t>(faults_.unplug_after_frames)) {
    planned_unplug_done_ = true;
    Unplug(Clock::now(), faults_.unplug_for_ms);
  }
  // A frame still being processed elsewhere is left to its last user.
  if (frame.use_count() == 1 && spare_.size() < kSpareFrames) {
    spare_.push_back(std::make_unique<RawFrame>(std::move(*frame)));
  }
  return true;
}

std::shared_ptr<const RawFrame> Camera::Outstanding(const uint8_t* raw) const {
  const auto found = outstanding_.find(raw);
  return found == outstanding_.end() ? nullptr : found->second;
}

bool Camera::HasHandle(CameraHandle handle) const {
  return std::find(handles_.begin(), handles_.end(), handle) != handles_.end();
}

void Camera::AddHandle(CameraHandle handle) {
  // Planned faults count from the moment the camera becomes open, so a second handle on an open
  // camera does not restart them.
  if (handles_.empty()) {
    opened_at_ = Clock::now();
    frames_released_ = 0;
  }
  handles_.push_back(handle);
}

void Camera::SetFaults(const FaultModel& faults) {
  faults_ = faults;
  // New faults may strike even if the previous plan has already run. On an open camera time and
  // frames count from now, not from when it was opened.
  planned_unplug_done_ = false;
  if (is_open()) {
    opened_at_ = Clock::now();
    frames_released_ = 0;
  }
}

void Camera::Unplug(Clock::time_point now, int32_t for_ms) {
  unplugged_ = true;
  back_at_.reset();
  // A negative duration sets no return time, so the camera stays away until Replug. Zero makes the
  // return due immediately.
  if (for_ms >= 0) back_at_ = now + std::chrono::milliseconds(for_ms);
  // Frames in the queue are lost with the link.
  stream_.Clear();
  frame_event.notify_all();
}

void Camera::Replug(Clock::time_point now) {
  // Only marks the return as due; the next UpdatePresence carries it out, so handles are dropped
  // in one place.
  if (unplugged_) back_at_ = now;
}

std::optional<Clock::time_point> Camera::NextPresenceChange() const {
  // Empty for a camera that is away without a return time, so a waiter has no presence change to
  // wake for.
  if (unplugged_) return back_at_;
  if (!planned_unplug_done_ && is_open() && faults_.unplug_at_ms >= 0) {
    return opened_at_ + std::chrono::milliseconds(faults_.unplug_at_ms);
  }
  return std::nullopt;
}

// Carries out whatever is due by now, first the planned unplug and then the return. With an unplug
// time of zero both happen in one call. Handles that did not survive are returned, because the
// camera cannot remove them from the library itself.
std::vector<CameraHandle> Camera::UpdatePresence(Clock::time_point now) {
  if (!unplugged_ && !planned_unplug_done_ && is_open() && faults_.unplug_at_ms >= 0 &&
      now >= opened_at_ + std::chrono::milliseconds(faults_.unplug_at_ms)) {
    planned_unplug_done_ = true;
    Unplug(now, faults_.unplug_for_ms);
  }
  std::vector<CameraHandle> dropped;
  if (!unplugged_ || !back_at_ || now < *back_at_) return dropped;
  unplugged_ = false;
  back_at_.reset();
  stream_.Clear();
  // If handles survive, they stay valid, frames already lent out stay readable and the stream is
  // not paused; only the queued frames are lost.
  if (!faults_.handle_survives) {
    // Back as a camera just switched on: nothing of the old open is known.
    dropped = std::move(handles_);
    // A vector that has been moved from need not be empty, and leftover handles would keep the
    // camera looking open.
    handles_.clear();
    stream_.Pause();
    outstanding_.clear();
  }
  frame_event.notify_all();
  return dropped;
}

void Camera::RemoveHandle(CameraHandle handle) {
  // Removes every entry equal to the handle and keeps the others in order; an unknown handle
  // changes nothing.
  handles_.erase(std::remove(handles_.begin(), handles_.end(), handle), handles_.end());
}

}  // namespace kssim
