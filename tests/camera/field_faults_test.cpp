// Cameras that fail as cameras in the field do: unplugged and back (the handle surviving or
// not), stalls, and a first frame number that crosses the 32-bit wrap.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/camera/camera_fixture.h"
#include "tests/support/field_cameras.h"

namespace kssim_test {
namespace {

constexpr const char* kCameras = kstest::kHandleKindCameras;
constexpr int kDies = 0;
constexpr int kSurvives = 1;

class FieldFaultsTest : public SimCameraTest {
 protected:
  void SetUp() override {
    SimCameraTest::SetUp();
    ASSERT_EQ(KsSimConfigure(kCameras), kSimConfigLoaded);
  }

  static KsSimFaults FaultsOf(int camera) {
    KsSimFaults faults{};
    EXPECT_EQ(KsSimGetFaults(camera, &faults), 0);
    return faults;
  }

  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const CameraDeviceInfo& record : Enumerate()) names.push_back(NameOf(record));
    return names;
  }
};

// Every kind of call on an unplugged camera answers "device lost" at once.
TEST_F(FieldFaultsTest, EveryCallOnAnUnpluggedCameraAnswersDeviceLost) {
  const CameraHandle handle = Open(kDies);
  ASSERT_EQ(CameraPlay(handle), 0);
  CameraFrameHeader header{};
  uint8_t* raw = nullptr;
  ASSERT_EQ(CameraGetImageBuffer(handle, &header, &raw, 1000), 0);
  ASSERT_EQ(KsSimUnplug(kDies, -1), 0);
  EXPECT_EQ(KsSimIsPresent(kDies), 0);

  int mode = -7;
  const auto start = std::chrono::steady_clock::now();
  uint8_t* none = nullptr;
  EXPECT_EQ(CameraGetImageBuffer(handle, &header, &none, 5000), kSimStatusDeviceLost);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(CameraGetTriggerMode(handle, &mode), kSimStatusDeviceLost);
  EXPECT_EQ(mode, -7) << "a lost camera writes no output";
  EXPECT_EQ(CameraSetTriggerMode(handle, 1), kSimStatusDeviceLost);
  EXPECT_EQ(CameraSoftTrigger(handle), kSimStatusDeviceLost);
  EXPECT_EQ(CameraSetMirror(handle, 0, 1), kSimStatusDeviceLost);
  EXPECT_EQ(CameraPause(handle), kSimStatusDeviceLost);
  // What releases still releases: nothing is left behind.
  EXPECT_EQ(CameraReleaseImageBuffer(handle, raw), kSimStatusDeviceLost);
  EXPECT_EQ(KsSimOutstandingBuffers(kDies), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"KS-SURVIVES"})
      << "an unplugged camera is off the bus";
  EXPECT_EQ(CameraUnInit(handle), kSimStatusDeviceLost);
  EXPECT_EQ(KsSimHandleOf(kDies), 0) << "the handle was released";
}

// A waiting frame request answers as soon as the camera goes, not at the end of its wait.
TEST_F(FieldFaultsTest, AnUnplugAtATimeEndsAWaitingRequest) {
  KsSimFaults faults = FaultsOf(kDies);
  faults.unplug_at_ms = 100;
  faults.unplug_for_ms = -1;
  ASSERT_EQ(KsSimSetFaults(kDies, &faults), 0);
  // The time counts from the open: the clock starts before it, however long the open takes.
  const auto before_open = std::chrono::steady_clock::now();
  const CameraHandle handle = Open(kDies);
  ASSERT_EQ(CameraSetTriggerMode(handle, 2), 0);  // hardware trigger: nothing comes by itself
  ASSERT_EQ(CameraPlay(handle), 0);
  CameraFrameHeader header{};
  uint8_t* raw = nullptr;
  EXPECT_EQ(CameraGetImageBuffer(handle, &header, &raw, 10000), kSimStatusDeviceLost);
  const auto waited = std::chrono::steady_clock::now() - before_open;
  EXPECT_GE(waited, std::chrono::milliseconds(100));
  EXPECT_LT(waited, std::chrono::milliseconds(5000));
  EXPECT_EQ(CameraUnInit(handle), kSimStatusDeviceLost);
}

struct ReturnCase {
  int camera;
  bool handle_survives;
};
void PrintTo(const ReturnCase& c, std::ostream* out) {
  *out << (c.handle_survives ? "handle survives" : "handle dies");
}

class ReturnTest : public FieldFaultsTest, public testing::WithParamInterface<ReturnCase> {};

// After N frames the camera goes; when it is back the old handle works again or is gone, as
// the camera's kind says, and a new open works either way.
TEST_P(ReturnTest, BackAfterAnUnplugTheHandleSurvivesOrDies) {
  const ReturnCase c = GetParam();
  KsSimFaults faults = FaultsOf(c.camera);
  EXPECT_EQ(faults.handle_survives != 0, c.handle_survives);
  faults.unplug_after_frames = 2;
  faults.unplug_for_ms = -1;
  ASSERT_EQ(KsSimSetFaults(c.camera, &faults), 0);
  const CameraHandle handle = Open(c.camera);
  ASSERT_EQ(CameraPlay(handle), 0);
  for (int frame = 1; frame <= 2; ++frame) {
    Grab grab(handle, 1000);
    EXPECT_EQ(grab.status, 0) << "frame " << frame << " comes before the unplug";
  }
  Grab lost(handle, 1000);
  EXPECT_EQ(lost.status, kSimStatusDeviceLost);

  ASSERT_EQ(KsSimReplug(c.camera), 0);
  EXPECT_EQ(KsSimIsPresent(c.camera), 1);
  Grab after(handle, 1000);
  if (c.handle_survives) {
    EXPECT_EQ(after.status, 0) << "the old handle streams again";
    EXPECT_EQ(CameraUnInit(handle), 0);
  } else {
    EXPECT_EQ(after.status, kSimStatusInvalidHandle) << "the camera came back closed";
    EXPECT_EQ(CameraUnInit(handle), kSimStatusInvalidHandle);
  }
  // Either way a new open gets a working camera; the planned unplug came once.
  const CameraHandle reopened = Open(c.camera);
  ASSERT_EQ(CameraPlay(reopened), 0);
  for (int frame = 1; frame <= 3; ++frame) {
    Grab grab(reopened, 1000);
    EXPECT_EQ(grab.status, 0) << "frame " << frame << " after the reopen";
  }
  EXPECT_EQ(CameraUnInit(reopened), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReturnTest,
                         testing::Values(ReturnCase{kDies, false}, ReturnCase{kSurvives, true}));

// Numbers count on from the first frame number, through 2^32 - 1 to 0, and the strip of each
// frame reads as its header says.
TEST_F(FieldFaultsTest, FrameNumbersCrossThe32BitWrap) {
  KsSimFaults faults = FaultsOf(kDies);
  faults.first_frame_number = 4294967294u;
  ASSERT_EQ(KsSimSetFaults(kDies, &faults), 0);
  const CameraHandle handle = Open(kDies);
  ASSERT_EQ(CameraPlay(handle), 0);
  const std::vector<uint32_t> expected = {4294967294u, 4294967295u, 0u, 1u};
  for (const uint32_t number : expected) {
    Grab grab(handle, 1000);
    ASSERT_EQ(grab.status, 0);
    EXPECT_EQ(grab.header.frame_number, number);
    std::vector<uint8_t> gray(static_cast<size_t>(640 * 480));
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_EQ(KsSimExpectedGray8(kDies, number, gray.data(), static_cast<int>(gray.size()), &width,
                                 &height),
              0);
    uint32_t read = 7;
    ASSERT_EQ(KsSimReadFrameNumber(gray.data(), width, height, 1, &read), 0) << number;
    EXPECT_EQ(read, number);
  }
  EXPECT_EQ(CameraUnInit(handle), 0);
}

// The camera file gives the same faults; what breaks its rules is refused with the member.
TEST_F(FieldFaultsTest, CameraFileFaults) {
  ASSERT_EQ(KsSimConfigure(R"([{"name": "A", "faults": {"first_frame_number": 4294967290,
      "unplug_after_frames": 7, "unplug_at_ms": 50, "unplug_for_ms": 2000, "handle": "survives",
      "stall_every_frames": 10, "stall_ms": 300, "jitter_ms": 3}}])"),
            kSimConfigLoaded);
  const KsSimFaults f = FaultsOf(0);
  EXPECT_EQ(f.first_frame_number, 4294967290u);
  EXPECT_EQ(f.unplug_after_frames, 7);
  EXPECT_EQ(f.unplug_at_ms, 50);
  EXPECT_EQ(f.unplug_for_ms, 2000);
  EXPECT_EQ(f.handle_survives, 1);
  EXPECT_EQ(f.stall_every_frames, 10);
  EXPECT_EQ(f.stall_ms, 300);
  EXPECT_EQ(f.jitter_ms, 3);
  for (const char* bad :
       {R"([{"faults": {"first_frame_number": 4294967296}}])",
        R"([{"faults": {"first_frame_number": -1}}])", R"([{"faults": {"handle": "maybe"}}])",
        R"([{"faults": {"stall_ms": -5}}])", R"([{"faults": {"unplug": 1}}])",
        R"([{"faults": 3}])"}) {
    EXPECT_EQ(KsSimConfigure(bad), kSimConfigInvalid) << bad;
  }
}

// At a frame rate, a stall holds the frames after every K-th back by M ms: the frame after the
// stall is not there when the frames before it are.
TEST_F(FieldFaultsTest, AStallHoldsBackTheFrameAfterEveryKth) {
  ASSERT_EQ(KsSimConfigure(R"([{"name": "S", "width": 64, "height": 48, "frame_rate": 200,
      "faults": {"stall_every_frames": 3, "stall_ms": 400}}])"),
            kSimConfigLoaded);
  const CameraHandle handle = Open(0);
  ASSERT_EQ(CameraPlay(handle), 0);
  std::vector<double> arrivals;
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < 4; ++frame) {
    Grab grab(handle, 2000);
    ASSERT_EQ(grab.status, 0);
    arrivals.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  // Frames 1 to 3 at 5, 10, 15 ms; frame 4 no earlier than 20 + 400 ms.
  EXPECT_GE(arrivals[3], 400.0);
  EXPECT_GE(arrivals[3] - arrivals[2], 300.0);
  EXPECT_EQ(CameraUnInit(handle), 0);
}

}  // namespace
}  // namespace kssim_test
