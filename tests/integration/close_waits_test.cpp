// What a close waits for: a grab inside that waits for a trigger lets go at once whatever its
// grab timeout, a camera list that takes seconds holds up no open or close in another thread, and
// a second close through a record whose slot already serves the next open touches nothing.
// The bounds are far below the waits they guard against and generous for a loaded machine under
// the sanitizers; the times measured are printed for the record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/integration/threads_fixture.h"

namespace kstest::threads {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kSmallWidth = 64;
constexpr int kSmallHeight = 8;
constexpr int64_t kHardwareTrigger = 2;
// Long enough for a grab to be inside its frame wait, or a camera list inside its enumeration;
// not a multiple of the frame wait's slice, so that the close comes in the middle of one.
constexpr milliseconds kSettle{110};
constexpr milliseconds kCloseBound{500};
constexpr int32_t kSlowEnumerationMs = 1000;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class CloseWaitsTest : public ThreadsTest {
 protected:
  void SetUp() override {
    ThreadsTest::SetUp();
    if (HasFatalFailure()) return;
    ConfigureCameras(CameraList(
        {Camera("KS-W0", kSmallWidth, kSmallHeight), Camera("KS-W1", kSmallWidth, kSmallHeight)}));
    first_ = NewRecord("KS-W0");
    second_ = NewRecord("KS-W1");
  }

  Herror SetInteger(Record* instance, const char* name, int64_t value) {
    Hcpar cell{};
    cell.par.l = value;
    cell.type = LONG_PAR;
    std::string buffer = name;  // the host passes a buffer of its own
    return record().SetParam(proc_id(), &instance->live, buffer.data(), &cell, 1);
  }

  Record* first_ = nullptr;
  Record* second_ = nullptr;
};

// A camera in hardware-trigger mode with no trigger coming: the grab would wait its whole
// timeout (-1 is 2^32 - 1 ms). The close returns at once, the grab answers 4 as a grab on a
// closed instance does, and the camera and every host block are released.
class CloseBesideAWaitingGrabTest : public CloseWaitsTest,
                                    public testing::WithParamInterface<int64_t> {};

TEST_P(CloseBesideAWaitingGrabTest, ReturnsAtOnceAndTheGrabAnswersNoCamera) {
  ASSERT_EQ(OpenOne(first_), H_MSG_OK);
  ASSERT_EQ(SetInteger(first_, "trigger_mode", kHardwareTrigger), H_MSG_OK);
  ASSERT_EQ(SetInteger(first_, "grab_timeout", GetParam()), H_MSG_OK);

  Herror grabbed = H_MSG_OK;
  std::thread grabber([&] { grabbed = GrabOne(first_); });
  std::this_thread::sleep_for(kSettle);
  const auto started = Clock::now();
  const Herror closed = CloseOne(first_);
  const double close_ms = MillisecondsSince(started);
  grabber.join();

  std::printf("close beside a grab waiting with grab_timeout %lld: %.1f ms\n",
              static_cast<long long>(GetParam()), close_ms);
  EXPECT_EQ(closed, H_MSG_OK);
  EXPECT_LT(close_ms, static_cast<double>(kCloseBound.count()));
  EXPECT_EQ(grabbed, H_MSG_VOID);
  EXPECT_EQ(GrabOne(first_), H_MSG_VOID) << "a later grab finds no camera";
  ExpectEverythingReleased(2);
}

INSTANTIATE_TEST_SUITE_P(GrabTimeouts, CloseBesideAWaitingGrabTest,
                         testing::Values(int64_t{1000}, int64_t{20000}, int64_t{-1}));

// A camera list whose enumeration takes a second: a close in another thread does not wait for
// it, and an open beside it waits for its own enumeration only, not for the list's as well.
TEST_F(CloseWaitsTest, OpenAndCloseBesideASlowCameraListWaitForNoListButTheirOwn) {
  ASSERT_EQ(OpenOne(first_), H_MSG_OK);
  KsSimSetEnumerationDelay(kSlowEnumerationMs);
  std::string listed;
  std::thread lister([&] { listed = ListCameras({"KS-W0", "KS-W1"}); });
  std::this_thread::sleep_for(kSettle);

  Herror opened = H_MSG_FAIL;
  double open_ms = 0;
  std::thread opener([&] {
    const auto started = Clock::now();
    opened = OpenOne(second_);
    open_ms = MillisecondsSince(started);
  });
  const auto started = Clock::now();
  const Herror closed = CloseOne(first_);
  const double close_ms = MillisecondsSince(started);
  opener.join();
  lister.join();
  KsSimSetEnumerationDelay(0);

  std::printf("beside a %d ms camera list: close %.1f ms, open %.1f ms\n", kSlowEnumerationMs,
              close_ms, open_ms);
  EXPECT_EQ(closed, H_MSG_OK);
  EXPECT_LT(close_ms, static_cast<double>(kCloseBound.count()));
  EXPECT_EQ(opened, H_MSG_OK);
  EXPECT_LT(open_ms, static_cast<double>(kSlowEnumerationMs + kCloseBound.count()))
      << "the open waited for the list's enumeration as well as its own";
  EXPECT_EQ(listed, "");
  EXPECT_EQ(CloseOne(second_), H_MSG_OK);
  ExpectEverythingReleased(2);
}

// The host closes a record twice, and an open in between took the slot: the late close answers 4
// and leaves the new instance as it is, which grabs and closes as usual.
TEST_F(CloseWaitsTest, SecondCloseOfARecordLeavesTheSlotsNextInstanceAlone) {
  ASSERT_EQ(OpenOne(first_), H_MSG_OK);
  ASSERT_EQ(CloseOne(first_), H_MSG_OK);
  ASSERT_EQ(OpenOne(second_), H_MSG_OK);
  ASSERT_EQ(second_->live.gen_pointer, first_->live.gen_pointer) << "the slot is handed out again";

  KsSimLogEnable(1);
  ClearCalls();
  EXPECT_EQ(CloseOne(first_), H_MSG_VOID);
  EXPECT_EQ(CallNames(), std::vector<std::string>{}) << "the late close called the library";
  EXPECT_EQ(GrabOne(second_), H_MSG_OK);
  EXPECT_EQ(CloseOne(second_), H_MSG_OK);
  EXPECT_EQ(CloseOne(second_), H_MSG_VOID) << "a record closes once";
  ExpectEverythingReleased(2);
}

}  // namespace
}  // namespace kstest::threads
