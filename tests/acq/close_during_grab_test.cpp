// A close that meets a grab inside the camera library, in-process with a faked library that
// holds the grab's frame wait until the test lets it go: the close waits for the grab, which
// delivers its frame; a grab that comes once the close has begun answers 4 at once; the camera
// is un-initialised and the frame buffer released only after the grab's last library call.
// The later grabs come through the same host record, as a host's acquisition thread makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acq/hAcqKestrolane.h"
#include "acq/instance_state.h"
#include "camlib/camera_table.h"
#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"

namespace {

constexpr CameraHandle kHandle = 9;
constexpr int32_t kSide = 16;
constexpr size_t kFrameBufferBytes = kSide * kSide * 3 + 1024;
constexpr CameraSdkStatus kNoFrame = -12;

// The faked library: the first frame wait blocks until released; later ones find no frame.
struct HeldFrameWait {
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool released = false;
  bool first_taken = false;
  std::vector<std::string> calls;  // the library calls that matter here, in order
  uint8_t raw[kSide * kSide] = {};

  void Log(const char* call) {
    std::lock_guard lock(mutex);
    calls.emplace_back(call);
  }
};
HeldFrameWait* g_held = nullptr;

CameraSdkStatus FakeGetTriggerMode(CameraHandle, int* mode) {
  *mode = 1;
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeStatusOnly(CameraHandle) {
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeGetImageBuffer(CameraHandle, CameraFrameHeader* header, uint8_t** raw,
                                   uint32_t) {
  std::unique_lock lock(g_held->mutex);
  if (g_held->first_taken) return kNoFrame;
  g_held->first_taken = true;
  g_held->inside = true;
  g_held->changed.notify_all();
  g_held->changed.wait(lock, [] { return g_held->released; });
  std::memset(header, 0, sizeof *header);
  header->width = kSide;
  header->height = kSide;
  *raw = g_held->raw;
  g_held->calls.emplace_back("CameraGetImageBuffer");
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeImageProcess(CameraHandle, uint8_t*, uint8_t* converted, CameraFrameHeader*) {
  std::memset(converted, 0x55, kSide * kSide);  // into the board record's frame buffer
  g_held->Log("CameraImageProcess");
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeReleaseImageBuffer(CameraHandle, uint8_t*) {
  g_held->Log("CameraReleaseImageBuffer");
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeImageOverlay(CameraHandle, uint8_t*, CameraFrameHeader*) {
  g_held->Log("CameraImageOverlay");
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeUnInit(CameraHandle) {
  g_held->Log("CameraUnInit");
  return kCameraStatusSuccess;
}

class CloseDuringGrabTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_Camera;
    g_Camera.CameraGetTriggerMode = &FakeGetTriggerMode;
    g_Camera.CameraClearBuffer = &FakeStatusOnly;
    g_Camera.CameraSoftTrigger = &FakeStatusOnly;
    g_Camera.CameraGetImageBuffer = &FakeGetImageBuffer;
    g_Camera.CameraImageProcess = &FakeImageProcess;
    g_Camera.CameraReleaseImageBuffer = &FakeReleaseImageBuffer;
    g_Camera.CameraImageOverlay = &FakeImageOverlay;
    g_Camera.CameraUnInit = &FakeUnInit;
    g_held = &held_;
    kshost::ResetServices();
    saved_count_ = g_OpenCameraCount;
    g_OpenCameraCount = 1;

    // An open instance as open leaves it: a camera, a board record and its frame buffer.
    std::memset(&state_, 0, sizeof state_);
    state_.camera_handle = kHandle;
    state_.grab_timeout_ms = 1000;
    state_.frame_buffer_count = 1;
    ASSERT_EQ(HXAlloc(nullptr, sizeof(BoardRecord), reinterpret_cast<void**>(&state_.board)),
              H_MSG_OK);
    std::memset(state_.board, 0, sizeof *state_.board);
    void* buffer = nullptr;
    ASSERT_EQ(HXAlloc(nullptr, kFrameBufferBytes, &buffer), H_MSG_OK);
    state_.board->BoardFrameBuffer[0] = static_cast<uint8_t*>(buffer);
    state_.board->frame_buffer_bytes = kFrameBufferBytes;
    std::memset(&instance_, 0, sizeof instance_);
    instance_.gen_pointer = &state_;
    instance_.num_channels = 1;
    instance_.bits_per_channel = 8;
    state_.open_instance = &instance_;
  }
  void TearDown() override {
    g_Camera = saved_;
    g_held = nullptr;
    g_OpenCameraCount = saved_count_;
    kshost::ReleaseImages();
    kshost::ResetServices();
  }

  Herror Grab(Himage* images) {
    int32_t count = 0;
    return FGGrab(nullptr, &instance_, images, &count);
  }

  CameraFunctionTable saved_{};
  int32_t saved_count_ = 0;
  HeldFrameWait held_;
  InstanceState state_{};
  FGInstance instance_{};
};

TEST_F(CloseDuringGrabTest, CloseWaitsForTheGrabInsideThenReleasesEverything) {
  Himage images[3] = {};
  Herror grabbed = 0;
  std::thread grabber([&] { grabbed = Grab(images); });
  {
    std::unique_lock lock(held_.mutex);
    held_.changed.wait(lock, [&] { return held_.inside; });
  }

  Herror closed = 0;
  std::thread closer([&] { closed = FGClose(nullptr, &instance_); });
  // Until the close has begun a later grab finds no frame; from then on it answers 4 at once.
  Himage late_images[3] = {};
  Herror late = 0;
  do {
    late = Grab(late_images);
  } while (late == H_ERR_FGTIMEOUT);
  EXPECT_EQ(late, H_MSG_VOID);
  {
    std::lock_guard lock(held_.mutex);
    EXPECT_EQ(std::count(held_.calls.begin(), held_.calls.end(), "CameraUnInit"), 0)
        << "the close did not wait for the grab inside the library";
    held_.released = true;
  }
  held_.changed.notify_all();
  grabber.join();
  closer.join();

  EXPECT_EQ(grabbed, H_MSG_OK) << "the grab that was inside delivers its frame";
  ASSERT_NE(images[0].pixel.b, nullptr);
  EXPECT_EQ(images[0].pixel.b[0], 0x55);
  EXPECT_EQ(closed, H_MSG_OK);
  EXPECT_EQ(held_.calls, (std::vector<std::string>{"CameraGetImageBuffer", "CameraImageProcess",
                                                   "CameraReleaseImageBuffer", "CameraImageOverlay",
                                                   "CameraUnInit"}));
  EXPECT_EQ(state_.camera_handle, 0);
  EXPECT_EQ(state_.board, nullptr);
  EXPECT_EQ(g_OpenCameraCount, 0);
  kshost::ReleaseImages();
  EXPECT_EQ(kshost::GetMemoryStats().bytes_outstanding, 0) << kshost::LeakReport();
  EXPECT_EQ(Grab(late_images), H_MSG_VOID) << "a grab after the close";
}

}  // namespace
