// Streaming: play and pause, trigger modes and triggers, and handing out raw frames.
#include <algorithm>
#include <chrono>

#include "camlib/camera_api.h"
#include "sim/camera/sim_control.h"
#include "sim/camera/src/function_names.h"
#include "sim/camera/src/library.h"

using namespace kssim;

namespace {

// Needs the camera's lock, since it reads the settings. Size, format and number come from the
// frame, but exposure, gains and the rest are the values in force at hand-out, so a setting
// changed after the frame was captured shows up here already.
void FillHeader(const Camera& camera, const RawFrame& frame, CameraFrameHeader& header) {
  // Clears everything first, so members not filled below read as zero instead of what the caller
  // had in them.
  header = CameraFrameHeader{};
  header.media_type = frame.media_type;
  header.bytes = static_cast<uint32_t>(frame.bytes.size());
  header.width = frame.width;
  header.height = frame.height;
  const SettingsStore& settings = camera.settings();
  header.exposure_us = settings.Value(Setting::kExposureTime);
  header.analog_gain = static_cast<int32_t>(settings.Value(Setting::kAnalogGain));
  header.gamma = static_cast<int32_t>(settings.Value(Setting::kGamma));
  header.contrast = static_cast<int32_t>(settings.Value(Setting::kContrast));
  header.saturation = static_cast<int32_t>(settings.Value(Setting::kSaturation));
  // Stored gains are hundredths: 150 is reported as 1.5.
  header.red_gain = static_cast<float>(settings.Value(Setting::kGain, 0) / 100.0);
  header.green_gain = static_cast<float>(settings.Value(Setting::kGain, 1) / 100.0);
  header.blue_gain = static_cast<float>(settings.Value(Setting::kGain, 2) / 100.0);
  header.frame_number = frame.number;
}

}  // namespace

CameraSdkStatus CameraPlay(CameraHandle handle) {
  return RunCameraCall(names::CameraPlay, handle, FormatArgs(handle),
                       [&](Library&, Camera& camera) {
                         camera.stream().Play(Clock::now());
                         // A waiting CameraGetImageBuffer chose its wake-up time while the stream
                         // stood still. It has to be woken to work out when the next frame is now
                         // due.
                         camera.frame_event.notify_all();
                         return 0;
                       });
}

CameraSdkStatus CameraPause(CameraHandle handle) {
  return RunCameraCall(names::CameraPause, handle, FormatArgs(handle),
                       [&](Library&, Camera& camera) {
                         // Waiters are not woken here. They see the pause at their next wake-up
                         // and, if no frame comes, end in a timeout.
                         camera.stream().Pause();
                         return 0;
                       });
}

CameraSdkStatus CameraSetTriggerMode(CameraHandle handle, int mode) {
  return RunCameraCall(
      names::CameraSetTriggerMode, handle, FormatArgs(handle, mode), [&](Library&, Camera& camera) {
        // The store decides first, and the stream is switched only if it accepts, so the two do
        // not drift apart. Every refusal becomes kSimStatusBadArgument, whatever its reason.
        if (camera.settings().Set(Setting::kTriggerMode, 0, mode) != StoreResult::kOk) {
          return kSimStatusBadArgument;
        }
        camera.stream().SetTriggerMode(mode, Clock::now());
        camera.frame_event.notify_all();
        return 0;
      });
}

CameraSdkStatus CameraGetTriggerMode(CameraHandle handle, int* mode) {
  return RunCameraCall(names::CameraGetTriggerMode, handle, FormatArgs(handle, Pointer{mode}),
                       [&](Library& library, Camera& camera) {
                         if (mode == nullptr) return kSimStatusBadArgument;
                         // The mode comes from the stream, which is what acts on it, not from the
                         // stored setting.
                         Report(library, names::CameraGetTriggerMode, 0, mode,
                                camera.stream().trigger_mode());
                         return 0;
                       });
}

CameraSdkStatus CameraSoftTrigger(CameraHandle handle) {
  return RunCameraCall(names::CameraSoftTrigger, handle, FormatArgs(handle),
                       [&](Library&, Camera& camera) {
                         // Refused unless software triggering is selected, so in any other mode
                         // this call adds no frame.
                         if (camera.stream().trigger_mode() != kTriggerSoftware) {
                           return kSimStatusNotSupported;
                         }
                         // A trigger while the stream is paused exposes nothing.
                         camera.stream().Trigger(kTriggerSoftware, Clock::now(), camera.Capture());
                         // The trigger may have made a frame due sooner than a waiter in
                         // CameraGetImageBuffer planned for.
                         camera.frame_event.notify_all();
                         return 0;
                       });
}

CameraSdkStatus CameraClearBuffer(CameraHandle handle) {
  return RunCameraCall(names::CameraClearBuffer, handle, FormatArgs(handle),
                       [&](Library&, Camera& camera) {
                         // Affects only what is still in the stream. Frames already handed out
                         // stay with the caller until CameraReleaseImageBuffer.
                         camera.stream().Clear();
                         return 0;
                       });
}

CameraSdkStatus CameraGetImageBuffer(CameraHandle handle, CameraFrameHeader* header, uint8_t** raw,
                                     uint32_t wait_ms) {
  return RunCameraCallUnlocking(
      names::CameraGetImageBuffer, handle,
      FormatArgs(handle, Pointer{header}, Pointer{raw}, wait_ms),
      [&](Library& library, Camera& camera, CameraLock& lock) {
        if (header == nullptr || raw == nullptr) return kSimStatusBadArgument;
        // Set once, before the loop, so repeated wake-ups cannot stretch the wait. With a wait of
        // 0 the loop makes one pass and returns a ready frame or a timeout.
        const auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
        for (;;) {
          // The handle is checked again after every wait: it may have been closed, or the camera
          // unplugged, meanwhile.
          const bool unplugged = Unplugged(library, camera);
          // A handle that is gone takes priority over an unplugged camera, so a handle closed
          // during an unplug gives kSimStatusInvalidHandle.
          if (!camera.HasHandle(handle)) return kSimStatusInvalidHandle;
          if (unplugged) return kSimStatusDeviceLost;
          const auto now = Clock::now();
          // Brings the stream up to the present before Take, so that frames that fell due during
          // the wait can be taken in this pass.
          camera.stream().Advance(now, camera.Capture());
          if (const auto taken = camera.stream().Take(camera.Capture())) {
            // Pixels are rendered without the lock, so other calls go on meanwhile.
            std::unique_ptr<RawFrame> frame = camera.SpareFrame();
            // The frame belongs to this call alone until HandOut, so no other thread can reach it
            // while it is drawn. The capture settings travel with it as a copy.
            lock.unlock();
            camera.renderer().Render(taken->capture, taken->number, *frame);
            lock.lock();
            // Anything may have happened while the lock was open. On either failure the drawn
            // frame is dropped, and the caller's header and pointer are left as they were.
            if (!camera.HasHandle(handle)) return kSimStatusInvalidHandle;
            if (camera.unplugged()) return kSimStatusDeviceLost;
            FillHeader(camera, *frame, *header);
            *raw = camera.HandOut(std::move(frame));
            return 0;
          }
          // Comes after Take, so a frame that is ready right at the deadline is still delivered.
          if (now >= deadline) return kSimStatusTimeout;
          auto wake = deadline;
          // Sleeps until the earliest of three moments. With the deadline 1000 ms away, the next
          // frame in 33 ms and a planned unplug in 20 ms, it wakes after 20 ms and goes round
          // again.
          if (const auto next = camera.stream().NextFrameTime()) wake = std::min(wake, *next);
          if (const auto change = camera.NextPresenceChange()) wake = std::min(wake, *change);
          // Lets go of the lock while sleeping and takes it back before the checks at the top. A
          // wake-up without cause costs one extra pass and nothing more.
          camera.frame_event.wait_until(lock, wake);
        }
      });
}

CameraSdkStatus CameraReleaseImageBuffer(CameraHandle handle, uint8_t* raw) {
  return RunCameraCall(names::CameraReleaseImageBuffer, handle, FormatArgs(handle, Pointer{raw}),
                       [&](Library&, Camera& camera) {
                         // Release knows only frames still out, so returning the same pointer
                         // twice gives kSimStatusBadArgument the second time.
                         if (raw == nullptr || !camera.Release(raw)) return kSimStatusBadArgument;
                         return 0;
                       });
}
