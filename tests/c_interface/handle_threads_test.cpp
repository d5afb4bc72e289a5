// One handle from two threads, as a program drives it: a grab waits inside the interface while
// another thread sets and gets parameters (a software trigger) or closes the handle. The probe
// holds its grab as a camera's frame wait does, long enough that a caller that waited for the
// grab would be seen.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/status_codes.h"
#include "platform/system_conventions.h"
#include "tests/c_interface/c_interface_fixture.h"
#include "tests/ksacq/ksacq_process.h"

namespace {

using kscapitest::OpenTuples;
using kscapitest::Tuple;
using Clock = std::chrono::steady_clock;

constexpr int32_t kGrabWaitMs = 20000;
// Far below the grab's wait, generous for a sanitizer build on a loaded machine.
constexpr auto kPromptly = std::chrono::seconds(3);

class HandleThreadsTest : public kscapitest::CInterfaceTest {
 protected:
  void SetUp() override {
    CInterfaceTest::SetUp();
    kscapitest::ProbeBehaviour().grab_wait_ms = kGrabWaitMs;
    OpenTuples open(kscapitest::kProbe);
    ASSERT_EQ(open.Open(handle_.out()), H_MSG_TRUE);
  }
  void TearDown() override {
    if (grab_.joinable()) grab_.join();
    if (image_ != nullptr) {
      EXPECT_EQ(clear_obj(image_), H_MSG_TRUE);
    }
    if (close_) T_close_framegrabber(handle_);
    CInterfaceTest::TearDown();
  }

  // A grab on another thread, once it waits inside the interface.
  void StartGrab() {
    grab_ = std::thread([this] { grabbed_ = T_grab_image(&image_, handle_); });
    WaitForAGrabInside();
  }

  static void WaitForAGrabInside() {
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
    while (kscapitest::ProbeGrabsWaiting() == 0 && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(kscapitest::ProbeGrabsWaiting(), 1);
  }

  Tuple handle_;
  std::thread grab_;
  Herror grabbed_ = H_MSG_FALSE;
  Hobject image_ = nullptr;
  bool close_ = true;
};

TEST_F(HandleThreadsTest, ParametersReachTheInterfaceWhileAGrabWaitsAndATriggerReleasesIt) {
  ASSERT_NO_FATAL_FAILURE(StartGrab());
  const Clock::time_point begun = Clock::now();
  Tuple value;
  EXPECT_EQ(T_get_framegrabber_param(handle_, Tuple("int"), value.out()), H_MSG_TRUE);
  ASSERT_EQ(value.length(), 1);
  EXPECT_EQ(F_get_i(&value.get(), 0), 42);
  EXPECT_EQ(T_set_framegrabber_param(handle_, Tuple("software_trig"), Tuple(1)), H_MSG_TRUE);
  grab_.join();
  EXPECT_LT(Clock::now() - begun, kPromptly);
  EXPECT_EQ(grabbed_, H_MSG_TRUE);
  Tuple channels;
  EXPECT_EQ(T_count_channels(image_, channels.out()), H_MSG_TRUE);
}

TEST_F(HandleThreadsTest, ACloseReturnsWhileAGrabWaitsAndTheGrabFails) {
  ASSERT_NO_FATAL_FAILURE(StartGrab());
  const Clock::time_point begun = Clock::now();
  EXPECT_EQ(T_close_framegrabber(handle_), H_MSG_TRUE);
  EXPECT_LT(Clock::now() - begun, kPromptly);
  close_ = false;
  grab_.join();
  EXPECT_EQ(grabbed_, H_ERR_FGF);
  EXPECT_EQ(kscapitest::ProbeSeen().closes, 1);
  // The handle is gone for every operator from then on.
  Hobject later = nullptr;
  EXPECT_EQ(T_grab_image(&later, handle_), kshost::kHostInstanceClosed);
  EXPECT_EQ(T_close_framegrabber(handle_), kshost::kHostInstanceClosed);
}

// The images of a grab belong to the handle until its next grab: a second grab waits its turn.
TEST_F(HandleThreadsTest, TwoGrabsOnOneHandleTakeTurns) {
  ASSERT_NO_FATAL_FAILURE(StartGrab());
  Herror second = H_MSG_FALSE;
  Hobject second_image = nullptr;
  std::thread other([&] { second = T_grab_image(&second_image, handle_); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(kscapitest::ProbeGrabsWaiting(), 1);
  EXPECT_EQ(T_set_framegrabber_param(handle_, Tuple("software_trig"), Tuple(1)), H_MSG_TRUE);
  grab_.join();
  EXPECT_EQ(grabbed_, H_MSG_TRUE);
  WaitForAGrabInside();  // the second, now that the first has left
  EXPECT_EQ(T_set_framegrabber_param(handle_, Tuple("software_trig"), Tuple(1)), H_MSG_TRUE);
  other.join();
  EXPECT_EQ(second, H_MSG_TRUE);
  EXPECT_EQ(clear_obj(second_image), H_MSG_TRUE);
}

// A program that returns from main with a handle open has it closed by the host on the way out
// (on Linux, where the host lets go of its interfaces at exit); one whose grab still waits on
// another thread ends without the host touching the interface under that thread.
TEST(ProgramExitTest, HandlesStillOpenAreClosedAndAGrabInsideIsLeftAlone) {
  const std::string program =
      kscapitest::IsXlEdition() ? KS_CAPI_EXIT_PROGRAM_XL_PATH : KS_CAPI_EXIT_PROGRAM_PATH;
  const bool released = platform::kSystem == platform::System::kPosix;
  for (const auto& [mode, closes] :
       {std::pair{"open", released ? "closes 1" : "closes 0"}, std::pair{"grab", "closes 0"}}) {
    const kscli::ProcessResult run =
        kscli::RunProgram(program, {kscapitest::ProbePath(), mode}, {});
    EXPECT_EQ(run.exit_code, 0) << mode << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find(closes), std::string::npos) << mode << "\n" << run.out << run.err;
  }
}

}  // namespace
