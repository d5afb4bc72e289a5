// Grabbing through the real module: what the grab sends to the camera in each trigger mode, the
// pause after a switch to software trigger, the frame wait, and the asynchronous-grab flag.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/integration/grab_fixture.h"

namespace {

using kstest::LibraryCall;
using kstest::grab::kColourCamera;
using kstest::grab::kGrayCamera;

constexpr uint32_t kDefaultWaitMs = 1000;

class GrabTriggerTest : public kstest::grab::GrabTest {
 protected:
  static std::vector<LibraryCall> Concat(std::vector<LibraryCall> head,
                                         const std::vector<LibraryCall>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  }
  static LibraryCall Call(const std::string& function, CameraHandle h,
                          const std::string& rest = "") {
    return {function, std::to_string(h) + rest};
  }
};

// A grab on an instance without a camera touches nothing: no library call, no image, no count.
TEST_F(GrabTriggerTest, InstanceWithoutCameraAnswers4AndCallsNothing) {
  struct Case {
    const char* what;
    std::function<FGInstance*()> make;
  };
  const Case cases[] = {
      {"failed open",
       [&] {
         kstest::OpenArgs args;
         args.device = "no such camera";
         FGInstance* instance = nullptr;
         EXPECT_EQ(Open(args, &instance), H_ERR_FGWD);
         return instance;
       }},
      {"closed instance",
       [&] {
         FGInstance* instance = OpenOn(kGrayCamera);
         EXPECT_EQ(Close(instance), H_MSG_OK);
         return instance;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FGInstance* instance = c.make();
    ASSERT_EQ(StateOf(instance).camera_handle, 0);
    instance->async_grab = true;
    ClearCalls();

    EXPECT_EQ(Grab(instance), H_MSG_VOID);
    EXPECT_TRUE(LoggedCalls().empty()) << LoggedCalls().front();
    EXPECT_EQ(count_, kNoCount);
    EXPECT_EQ(kshost::ImagesCreated(), 0);
    EXPECT_TRUE(instance->async_grab) << "the flag stays as it was";
  }
}

// What a synchronous and an asynchronous grab send, for each trigger mode the camera is in, and
// the mode the camera is left in.
struct ModeCase {
  const char* what;
  bool asynchronous;
  int mode_before;
  bool fail_switch;  // the library refuses the first trigger-mode switch
  // Calls between the mode read and the frame wait, each with its arguments after the handle.
  std::vector<LibraryCall> before_frame;
  int mode_after;
};
void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << c.what;
}

class GrabModeTest : public GrabTriggerTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(GrabModeTest, SendsWhatTheModeCallsFor) {
  const ModeCase& c = GetParam();
  FGInstance* instance = OpenOn(kGrayCamera);
  const CameraHandle h = HandleOf(instance);
  ASSERT_EQ(CameraSetTriggerMode(h, c.mode_before), 0);
  if (c.mode_before == kTriggerHardware) {
    ASSERT_EQ(KsSimFireHardwareTrigger(h), 0);
  }
  if (c.fail_switch) KsSimInjectStatus("CameraSetTriggerMode", kSimStatusFailed, 1, 0);
  instance->async_grab = c.asynchronous;
  ClearCalls();

  ASSERT_EQ(Grab(instance), H_MSG_OK);

  std::vector<LibraryCall> expected = {Call("CameraGetTriggerMode", h, ", ptr")};
  for (const LibraryCall& call : c.before_frame) {
    expected.push_back(Call(call.function, h, call.arguments));
  }
  EXPECT_EQ(LoggedCalls(), Concat(expected, FrameCalls(h, kDefaultWaitMs)));
  EXPECT_EQ(TriggerModeOf(h), c.mode_after);
  EXPECT_FALSE(instance->async_grab) << "a successful grab clears the flag";
  EXPECT_EQ(count_, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GrabModeTest,
    testing::Values(
        ModeCase{
            "sync_continuous_switches_and_triggers",
            false,
            kTriggerContinuous,
            false,
            {{"CameraSetTriggerMode", ", 1"}, {"CameraClearBuffer", ""}, {"CameraSoftTrigger", ""}},
            kTriggerSoftware},
        ModeCase{"sync_software_triggers_without_switch",
                 false,
                 kTriggerSoftware,
                 false,
                 {{"CameraClearBuffer", ""}, {"CameraSoftTrigger", ""}},
                 kTriggerSoftware},
        ModeCase{
            "sync_hardware_sends_nothing", false, kTriggerHardware, false, {}, kTriggerHardware},
        ModeCase{"sync_failed_switch_sends_no_trigger",
                 false,
                 kTriggerContinuous,
                 true,
                 {{"CameraSetTriggerMode", ", 1"}},
                 kTriggerContinuous},
        ModeCase{"async_software_switches_to_continuous",
                 true,
                 kTriggerSoftware,
                 false,
                 {{"CameraSetTriggerMode", ", 0"}},
                 kTriggerContinuous},
        ModeCase{"async_continuous_sends_nothing",
                 true,
                 kTriggerContinuous,
                 false,
                 {},
                 kTriggerContinuous},
        ModeCase{
            "async_hardware_sends_nothing", true, kTriggerHardware, false, {}, kTriggerHardware}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.what); });

// The first synchronous grab on a continuous camera pauses at least 50 ms between the switch and
// the trigger; the grabs after it clear and trigger at once, without switching again.
TEST_F(GrabTriggerTest, SwitchToSoftwareTriggerPausesOnceThenEachGrabClearsAndTriggers) {
  FGInstance* instance = OpenOn(kGrayCamera);
  const CameraHandle h = HandleOf(instance);
  ASSERT_EQ(Grab(instance), H_MSG_OK);
  const auto first = Calls();
  ASSERT_GE(first.size(), 4u);
  ASSERT_EQ(first[1].function, "CameraSetTriggerMode");
  ASSERT_EQ(first[2].function, "CameraClearBuffer");
  EXPECT_GE(first[2].time_ms - first[1].time_ms, 50.0) << "pause after the switch";

  for (int grab = 2; grab <= 3; ++grab) {
    SCOPED_TRACE(grab);
    ClearCalls();
    ASSERT_EQ(Grab(instance), H_MSG_OK);
    EXPECT_EQ(LoggedCalls(), Concat({Call("CameraGetTriggerMode", h, ", ptr"),
                                     Call("CameraClearBuffer", h), Call("CameraSoftTrigger", h)},
                                    FrameCalls(h, kDefaultWaitMs)));
  }
}

// Without an external trigger a hardware-triggered camera delivers nothing: the grab waits the
// low 32 bits of the grab timeout, in slices of the frame wait, and answers 5322; once the
// trigger comes, it delivers.
TEST_F(GrabTriggerTest, HardwareTriggerTimesOutWithoutTriggerAndDeliversAfterOne) {
  FGInstance* instance = OpenOn(kGrayCamera);
  const CameraHandle h = HandleOf(instance);
  ASSERT_EQ(CameraSetTriggerMode(h, kTriggerHardware), 0);
  constexpr uint32_t kWaitMs = 2 * kFrameWaitSliceMs + kFrameWaitSliceMs / 2;
  StateOf(instance).grab_timeout_ms = (int64_t{1} << 32) + kWaitMs;
  const int32_t width_before = instance->image_width;
  ClearCalls();

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Grab(instance), H_ERR_FGTIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kWaitMs));
  const auto timed_out = Calls();
  ASSERT_GE(timed_out.size(), 4u) << "the trigger mode, then three slices or more";
  EXPECT_EQ(timed_out[0].function, "CameraGetTriggerMode");
  EXPECT_EQ(timed_out[1].arguments,
            std::to_string(h) + ", ptr, ptr, " + std::to_string(kFrameWaitSliceMs));
  for (size_t i = 1; i < timed_out.size(); ++i) {
    EXPECT_EQ(timed_out[i].function, "CameraGetImageBuffer") << "nothing after the failed wait";
    EXPECT_NE(timed_out[i].status, 0);
  }
  EXPECT_EQ(count_, kNoCount);
  EXPECT_EQ(kshost::ImagesCreated(), 0);
  EXPECT_EQ(instance->image_width, width_before);
  EXPECT_EQ(TriggerModeOf(h), kTriggerHardware);

  ASSERT_EQ(KsSimFireHardwareTrigger(h), 0);
  ClearCalls();
  EXPECT_EQ(Grab(instance), H_MSG_OK);
  EXPECT_EQ(LoggedCalls(),
            Concat({Call("CameraGetTriggerMode", h, ", ptr")}, FrameCalls(h, kWaitMs)));
  EXPECT_EQ(count_, 1);
  EXPECT_EQ(KsSimOutstandingBuffers(kGrayCamera), 0);
}

// An asynchronous grab before the start is refused with the flag left set; the synchronous grab
// that follows is handled as asynchronous (a software-trigger camera goes back to continuous)
// and clears the flag, so the one after it is synchronous again.
TEST_F(GrabTriggerTest, AsyncBeforeStartLeavesTheFlagForTheNextGrab) {
  FGInstance* instance = OpenOn(kGrayCamera);
  const CameraHandle h = HandleOf(instance);
  ASSERT_EQ(CameraSetTriggerMode(h, kTriggerSoftware), 0);
  ClearCalls();

  EXPECT_EQ(GrabAsync(instance), H_ERR_FGNV);
  EXPECT_TRUE(instance->async_grab);
  EXPECT_TRUE(LoggedCalls().empty());
  EXPECT_EQ(count_, kNoCount);

  ASSERT_EQ(Grab(instance), H_MSG_OK);
  EXPECT_EQ(LoggedCalls(), Concat({Call("CameraGetTriggerMode", h, ", ptr"),
                                   Call("CameraSetTriggerMode", h, ", 0")},
                                  FrameCalls(h, kDefaultWaitMs)));
  EXPECT_FALSE(instance->async_grab);

  ClearCalls();
  ASSERT_EQ(Grab(instance), H_MSG_OK);
  EXPECT_EQ(LoggedCalls(), Concat({Call("CameraGetTriggerMode", h, ", ptr"),
                                   Call("CameraSetTriggerMode", h, ", 1"),
                                   Call("CameraClearBuffer", h), Call("CameraSoftTrigger", h)},
                                  FrameCalls(h, kDefaultWaitMs)));
}

// The start answers 2 whatever delay it gets, sends nothing to the camera, and from then on the
// asynchronous grab runs, returning the stream's next frame.
TEST_F(GrabTriggerTest, StartAcceptsAnyDelayAndLetsTheAsyncGrabRun) {
  const double delays[] = {0.0,
                           -1.0,
                           0.001,
                           1e300,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double delay : delays) {
    SCOPED_TRACE(delay);
    FGInstance* instance = OpenOn(kGrayCamera);
    EXPECT_EQ(record().GrabStartAsync(proc_id(), instance, delay), H_MSG_OK);
    EXPECT_EQ(record().GrabStartAsync(proc_id(), instance, delay), H_MSG_OK) << "a second start";
    EXPECT_TRUE(LoggedCalls().empty());
    EXPECT_EQ(GrabAsync(instance, delay), H_MSG_OK);
    EXPECT_EQ(count_, 1);
    EXPECT_FALSE(instance->async_grab);
    EXPECT_EQ(KsSimLastFrameNumber(kGrayCamera), 1u) << "the first frame of the stream";
    EXPECT_EQ(Close(instance), H_MSG_OK);
  }
}

// The data grabs are not supported: 5327, nothing sent, nothing created, the flag cleared by the
// synchronous one and set by the asynchronous one.
TEST_F(GrabTriggerTest, DataGrabsAnswerNotSupportedAndSetTheFlag) {
  FGInstance* instance = OpenOn(kColourCamera);
  Himage* images = nullptr;
  HINT* channels = nullptr;
  Hrlregion** regions = nullptr;
  Hcont** contours = nullptr;
  Hcpar* data = nullptr;
  HINT counts[4] = {kNoCount, kNoCount, kNoCount, kNoCount};

  instance->async_grab = true;
  EXPECT_EQ(record().GrabData(proc_id(), instance, &images, &channels, &counts[0], &regions,
                              &counts[1], &contours, &counts[2], &data, &counts[3]),
            H_ERR_FGFNS);
  EXPECT_FALSE(instance->async_grab);

  EXPECT_EQ(record().GrabDataAsync(proc_id(), instance, 0.5, &images, &channels, &counts[0],
                                   &regions, &counts[1], &contours, &counts[2], &data, &counts[3]),
            H_ERR_FGFNS);
  EXPECT_TRUE(instance->async_grab);

  for (const HINT count : counts) EXPECT_EQ(count, kNoCount);
  EXPECT_EQ(images, nullptr);
  EXPECT_EQ(data, nullptr);
  EXPECT_TRUE(LoggedCalls().empty());
  EXPECT_EQ(kshost::ImagesCreated(), 0);
}

}  // namespace
