// Grabs through the real module on two small simulated cameras, with the simulated library's
// call log and the host runtime's records as the witnesses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "acq/frame_wait.h"
#include "camlib/camera_api.h"
#include "sim/host/runtime/host_control.h"
#include "tests/support/module_fixture.h"

namespace kstest::grab {

// Camera 0 colour (8-bit samples), camera 1 monochrome (12-bit samples). 512 pixels across let
// the ramp scene reach every level from 0 to 255 within one frame; frames come
// on demand in continuous mode (frame rate 0).
inline constexpr int kColourCamera = 0;
inline constexpr int kGrayCamera = 1;
inline constexpr const char* kColourName = "KS-C512";
inline constexpr const char* kGrayName = "KS-M512";
inline constexpr int32_t kSensorWidth = 512;
inline constexpr int32_t kSensorHeight = 8;
inline constexpr const char* kCameras = R"({"cameras": [
  {"name": "KS-C512", "port": "USB3", "serial": "C512", "color": true, "width": 512,
   "height": 8, "sensor_bits": 8, "media_bits": [8, 12], "frame_rate": 0, "scene": "ramp"},
  {"name": "KS-M512", "port": "USB3", "serial": "M512", "color": false, "width": 512,
   "height": 8, "sensor_bits": 12, "media_bits": [8, 10, 12], "frame_rate": 0, "scene": "ramp"}
]})";

class GrabTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    ConfigureCameras(kCameras);
    ClearCalls();
  }

  // An open instance on one of the cameras, the call log cleared after the open.
  FGInstance* OpenOn(int camera, int32_t bits = 8) {
    OpenArgs args;
    args.device = camera == kColourCamera ? kColourName : kGrayName;
    args.color_space = camera == kColourCamera ? "BGR24" : "Gray";
    args.bits_per_channel = bits;
    FGInstance* instance = nullptr;
    EXPECT_EQ(Open(args, &instance), H_MSG_OK) << args.device;
    ClearCalls();
    return instance;
  }

  static CameraHandle HandleOf(FGInstance* instance) { return StateOf(instance).camera_handle; }

  // One synchronous grab into images_, count_ preset to a value no grab reports.
  Herror Grab(FGInstance* instance) {
    ResetImages();
    return record().Grab(proc_id(), instance, images_, &count_);
  }
  Herror GrabAsync(FGInstance* instance, double max_delay = 1.0) {
    ResetImages();
    return record().GrabAsync(proc_id(), instance, max_delay, images_, &count_);
  }
  void ResetImages() {
    std::memset(images_, 0, sizeof images_);
    count_ = kNoCount;
  }

  // The log since the last clear.
  static std::vector<LibraryCall> LoggedCalls() {
    std::vector<LibraryCall> calls;
    for (const LoggedCall& call : Calls()) calls.push_back({call.function, call.arguments});
    return calls;
  }

  // The calls of a grab that takes a frame in the first slice of its wait: from the frame wait on.
  static std::vector<LibraryCall> FrameCalls(CameraHandle h, uint32_t wait_ms) {
    const std::string handle = std::to_string(h);
    const uint32_t slice = wait_ms < kFrameWaitSliceMs ? wait_ms : kFrameWaitSliceMs;
    return {{"CameraGetImageBuffer", handle + ", ptr, ptr, " + std::to_string(slice)},
            {"CameraImageProcess", handle + ", ptr, ptr, ptr"},
            {"CameraReleaseImageBuffer", handle + ", ptr"},
            {"CameraImageOverlay", handle + ", ptr, ptr"}};
  }

  static int TriggerModeOf(CameraHandle h) {
    int mode = -1;
    EXPECT_EQ(CameraGetTriggerMode(h, &mode), 0);
    return mode;
  }

  // The 8-bit gray frame the simulator rendered for the camera's last frame.
  static std::vector<uint8_t> ExpectedGray8(int camera) {
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t frame = KsSimLastFrameNumber(camera);
    EXPECT_GT(frame, 0u) << "no frame was taken";
    EXPECT_EQ(KsSimExpectedGray8(camera, frame, nullptr, 0, &width, &height), -1);
    std::vector<uint8_t> expected(static_cast<size_t>(width) * height);
    EXPECT_EQ(KsSimExpectedGray8(camera, frame, expected.data(), static_cast<int>(expected.size()),
                                 &width, &height),
              0);
    return expected;
  }

  static constexpr int32_t kNoCount = -77;
  Himage images_[4] = {};
  int32_t count_ = kNoCount;
};

}  // namespace kstest::grab
