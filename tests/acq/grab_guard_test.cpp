// The grab's frame-header guard, in-process with a faked camera library: a frame that the
// converted-frame area cannot hold is refused before the library converts it, its raw buffer goes
// back, and no host image is created.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "acq/hAcqKestrolane.h"
#include "acq/instance_state.h"
#include "camlib/camera_table.h"
#include "sim/host/runtime/host_control.h"

namespace {

constexpr CameraHandle kHandle = 7;
constexpr int32_t kUntouched = -1;
constexpr int32_t kWidestBytesPerPixel = 3;

// What the faked library delivers, and what the grab asked of it.
struct FakeLibrary {
  CameraFrameHeader delivered{};
  bool grow_on_process = false;  // the conversion reports a larger frame than was delivered
  CameraFrameHeader grown{};
  uint8_t raw[64] = {};
  int process_calls = 0;
  int overlay_calls = 0;
  std::vector<uint8_t*> released;
};
FakeLibrary g_fake;

CameraSdkStatus FakeGetTriggerMode(CameraHandle, int* mode) {
  *mode = 1;  // software trigger: the grab sends one and takes the frame
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeSetTriggerMode(CameraHandle, int) {
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeClearBuffer(CameraHandle) {
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeSoftTrigger(CameraHandle) {
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeGetImageBuffer(CameraHandle, CameraFrameHeader* header, uint8_t** raw,
                                   uint32_t) {
  *header = g_fake.delivered;
  *raw = g_fake.raw;
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeImageProcess(CameraHandle, uint8_t*, uint8_t*, CameraFrameHeader* header) {
  ++g_fake.process_calls;
  if (g_fake.grow_on_process) *header = g_fake.grown;
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeReleaseImageBuffer(CameraHandle, uint8_t* raw) {
  g_fake.released.push_back(raw);
  return kCameraStatusSuccess;
}
CameraSdkStatus FakeImageOverlay(CameraHandle, uint8_t*, CameraFrameHeader*) {
  ++g_fake.overlay_calls;
  return kCameraStatusSuccess;
}

CameraFrameHeader Header(int32_t width, int32_t height) {
  CameraFrameHeader header{};
  header.width = width;
  header.height = height;
  return header;
}

class GrabGuardTest : public testing::Test {
 protected:
  // The frame buffer starts one byte past a 16-byte boundary, so the converted frame begins 15
  // bytes into it.
  static constexpr size_t kAlignmentGap = 15;

  void SetUp() override {
    saved_ = g_Camera;
    g_Camera.CameraGetTriggerMode = &FakeGetTriggerMode;
    g_Camera.CameraSetTriggerMode = &FakeSetTriggerMode;
    g_Camera.CameraClearBuffer = &FakeClearBuffer;
    g_Camera.CameraSoftTrigger = &FakeSoftTrigger;
    g_Camera.CameraGetImageBuffer = &FakeGetImageBuffer;
    g_Camera.CameraImageProcess = &FakeImageProcess;
    g_Camera.CameraReleaseImageBuffer = &FakeReleaseImageBuffer;
    g_Camera.CameraImageOverlay = &FakeImageOverlay;
    g_fake = FakeLibrary{};
    kshost::ResetServices();

    std::memset(&state_, 0, sizeof state_);
    std::memset(&board_, 0, sizeof board_);
    std::memset(&fginst_, 0, sizeof fginst_);
    state_.camera_handle = kHandle;
    state_.grab_timeout_ms = 1000;
    state_.board = &board_;
    fginst_.gen_pointer = &state_;
    state_.open_instance = &fginst_;  // as a successful open leaves it
    fginst_.num_channels = 1;
    fginst_.bits_per_channel = 8;
    fginst_.image_width = kUntouched;
    fginst_.image_height = kUntouched;
  }
  void TearDown() override {
    g_Camera = saved_;
    kshost::ResetServices();
  }

  // A frame buffer whose converted-frame area holds exactly `room` bytes; a negative room makes
  // the buffer shorter than the gap before the 16-byte boundary.
  void GiveFrameBuffer(int64_t room) {
    const int64_t bytes = static_cast<int64_t>(kAlignmentGap) + room;
    ASSERT_GE(bytes, 0);
    storage_.assign(static_cast<size_t>(bytes) + 32, 0);
    auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage_.data()) + 15) &
                                            ~uintptr_t{15});
    board_.BoardFrameBuffer[0] = base + 1;
    board_.frame_buffer_bytes = static_cast<size_t>(bytes);
  }

  Herror Grab() { return FGGrab(nullptr, &fginst_, images_, &count_); }

  void ExpectRefusedBeforeConversion(Herror status) {
    EXPECT_EQ(status, H_ERR_FGTIMEOUT);
    EXPECT_EQ(g_fake.process_calls, 0) << "the library never converts a refused frame";
    EXPECT_EQ(g_fake.overlay_calls, 0);
    ASSERT_EQ(g_fake.released.size(), 1u) << "the raw buffer goes back exactly once";
    EXPECT_EQ(g_fake.released[0], g_fake.raw);
    EXPECT_EQ(kshost::ImagesCreated(), 0);
    EXPECT_EQ(count_, kUntouched) << "no number of images for a refused frame";
    EXPECT_EQ(fginst_.image_width, kUntouched);
    EXPECT_EQ(fginst_.image_height, kUntouched);
  }

  CameraFunctionTable saved_{};
  InstanceState state_{};
  BoardRecord board_{};
  FGInstance fginst_{};
  std::vector<uint8_t> storage_;
  Himage images_[4] = {};
  int32_t count_ = kUntouched;
};

struct HeaderCase {
  const char* what;
  int32_t width;
  int32_t height;
  int64_t room;  // bytes behind the converted frame's start
};
void PrintTo(const HeaderCase& c, std::ostream* out) {
  *out << c.what << " (" << c.width << " x " << c.height << ", room " << c.room << ")";
}

class GrabRefusedHeaderTest : public GrabGuardTest,
                              public testing::WithParamInterface<HeaderCase> {};

TEST_P(GrabRefusedHeaderTest, AnswersNoFrameAndReleasesTheRawBuffer) {
  const HeaderCase& c = GetParam();
  GiveFrameBuffer(c.room);
  g_fake.delivered = Header(c.width, c.height);
  ExpectRefusedBeforeConversion(Grab());
}

constexpr int64_t kRoom16x16 = int64_t{16} * 16 * kWidestBytesPerPixel;

INSTANTIATE_TEST_SUITE_P(
    Headers, GrabRefusedHeaderTest,
    testing::Values(HeaderCase{"zero width", 0, 16, kRoom16x16},
                    HeaderCase{"zero height", 16, 0, kRoom16x16},
                    HeaderCase{"negative width", -16, 16, kRoom16x16},
                    HeaderCase{"negative height", 16, -1, kRoom16x16},
                    HeaderCase{"both negative, positive product", -16, -16, kRoom16x16},
                    HeaderCase{"one byte too few", 16, 16, kRoom16x16 - 1},
                    HeaderCase{"one row too many", 16, 17, kRoom16x16},
                    HeaderCase{"buffer shorter than the alignment gap", 1, 1, -3},
                    HeaderCase{"widest width", INT32_MAX, 1, kRoom16x16},
                    HeaderCase{"widest height", 1, INT32_MAX, kRoom16x16},
                    HeaderCase{"largest sides, product overflows 64 bits at 3 bytes", INT32_MAX,
                               INT32_MAX, kRoom16x16}),
    [](const testing::TestParamInfo<HeaderCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p != '\0'; ++p) {
        const char ch = *p;
        const bool keep =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        name += keep ? ch : '_';
      }
      return name;
    });

// The boundary the refusals sit next to: a frame that fills the area to the last byte is
// converted, released once and delivered, for gray and for colour.
TEST_F(GrabGuardTest, FrameThatFillsTheAreaExactlyIsDelivered) {
  for (const int32_t channels : {1, 3}) {
    SCOPED_TRACE(channels);
    kshost::ResetServices();
    g_fake = FakeLibrary{};
    fginst_.num_channels = channels;
    GiveFrameBuffer(kRoom16x16);
    g_fake.delivered = Header(16, 16);

    EXPECT_EQ(Grab(), H_MSG_OK);
    EXPECT_EQ(g_fake.process_calls, 1);
    EXPECT_EQ(g_fake.overlay_calls, 1);
    ASSERT_EQ(g_fake.released.size(), 1u);
    EXPECT_EQ(g_fake.released[0], g_fake.raw);
    EXPECT_EQ(kshost::ImagesCreated(), channels);
    EXPECT_EQ(count_, channels);
    EXPECT_EQ(fginst_.image_width, 16);
    EXPECT_EQ(fginst_.image_height, 16);
  }
}

// A conversion that reports a frame larger than the area is not copied from.
TEST_F(GrabGuardTest, ConversionThatGrowsTheFrameBeyondTheAreaIsRefused) {
  GiveFrameBuffer(kRoom16x16);
  g_fake.delivered = Header(16, 16);
  g_fake.grow_on_process = true;
  g_fake.grown = Header(16, 17);

  EXPECT_EQ(Grab(), H_ERR_FGTIMEOUT);
  EXPECT_EQ(g_fake.released.size(), 1u);
  EXPECT_EQ(kshost::ImagesCreated(), 0);
  EXPECT_EQ(count_, kUntouched);
}

}  // namespace
