// Streaming: play and pause, the trigger modes, the bounded queue, and the frame wait.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/camera/camera_fixture.h"

namespace kssim_test {
namespace {

using Clock = std::chrono::steady_clock;

class StreamingTest : public SimCameraTest {
 protected:
  // A camera that delivers a frame whenever one is asked for in continuous mode.
  CameraHandle OpenOnDemand() {
    // EXPECT is needed here because a fatal ASSERT returns without a value, which does not compile
    // in a function that returns a handle.
    EXPECT_EQ(KsSimConfigure(R"([{"name": "Cam", "frame_rate": 0}])"), 0);
    return Open(0);
  }
};

TEST_F(StreamingTest, ContinuousModeAtFrameRateZeroDeliversAtOnce) {
  const CameraHandle handle = OpenOnDemand();
  ASSERT_EQ(CameraPlay(handle), 0);
  uint32_t previous = 0;
  for (int i = 0; i < 3; ++i) {
    // With a wait of 0 ms there is no time for a frame to arrive later, so success means it was
    // made within the call.
    Grab grab(handle, 0);
    ASSERT_EQ(grab.status, 0);
    // As previous starts at 0, this also requires the first frame to carry a number of at least 1.
    EXPECT_GT(grab.header.frame_number, previous);
    previous = grab.header.frame_number;
    EXPECT_EQ(grab.header.width, 1280);
    EXPECT_EQ(grab.header.height, 1024);
    // One byte per pixel, 1310720 in all, which agrees with the 8 bits per pixel in the media type
    // below.
    EXPECT_EQ(grab.header.bytes, 1280u * 1024u);
    EXPECT_EQ(grab.header.media_type, 0x01080009u);
  }
}

TEST_F(StreamingTest, NoFrameWhileNotPlayingOrPaused) {
  const CameraHandle handle = OpenOnDemand();
  {
    // The camera is open but CameraPlay has not been called yet, so even a camera that delivers on
    // demand must let the wait run out.
    Grab grab(handle, 5);
    EXPECT_EQ(grab.status, kSimStatusTimeout);
  }
  ASSERT_EQ(CameraPlay(handle), 0);
  ASSERT_EQ(CameraPause(handle), 0);
  Grab grab(handle, 5);
  EXPECT_EQ(grab.status, kSimStatusTimeout);
}

TEST_F(StreamingTest, SoftwareTriggerGivesExactlyOneFrame) {
  const CameraHandle handle = OpenOnDemand();
  ASSERT_EQ(CameraPlay(handle), 0);
  ASSERT_EQ(CameraSetTriggerMode(handle, kTriggerSoftware), 0);
  {
    // Changing to software mode has to end delivery on demand, or this grab would get a frame
    // without a trigger.
    Grab none(handle, 5);
    EXPECT_EQ(none.status, kSimStatusTimeout);
  }
  ASSERT_EQ(CameraSoftTrigger(handle), 0);
  {
    Grab one(handle, 100);
    EXPECT_EQ(one.status, 0);
  }
  Grab second(handle, 5);
  EXPECT_EQ(second.status, kSimStatusTimeout);
}

TEST_F(StreamingTest, SoftwareTriggerOutsideSoftwareModeIsRefused) {
  const CameraHandle handle = OpenOnDemand();
  ASSERT_EQ(CameraPlay(handle), 0);
  ASSERT_EQ(CameraSetTriggerMode(handle, kTriggerHardware), 0);
  EXPECT_EQ(CameraSoftTrigger(handle), kSimStatusNotSupported);
  // The refused trigger must not leave a frame behind either, which the timeout shows.
  Grab grab(handle, 5);
  EXPECT_EQ(grab.status, kSimStatusTimeout);
}

TEST_F(StreamingTest, TriggerModeOutsideTheCamerasModesIsRefused) {
  // The 2 is a number of modes, so 0 and 1 are allowed and the hardware mode, 2, is the first one
  // refused.
  ASSERT_EQ(KsSimConfigure(R"([{"name": "Cam", "trigger_modes": 2}])"), 0);
  const CameraHandle handle = Open(0);
  EXPECT_EQ(CameraSetTriggerMode(handle, kTriggerHardware), kSimStatusBadArgument);
  EXPECT_EQ(CameraSetTriggerMode(handle, -1), kSimStatusBadArgument);
  int mode = -1;
  ASSERT_EQ(CameraGetTriggerMode(handle, &mode), 0);
  EXPECT_EQ(mode, 0);
}

TEST_F(StreamingTest, QueueKeepsTheNewestFourFrames) {
  const CameraHandle handle = OpenOnDemand();
  ASSERT_EQ(CameraPlay(handle), 0);
  ASSERT_EQ(CameraSetTriggerMode(handle, kTriggerSoftware), 0);
  // Nothing is taken between the triggers, so six frames meet a queue of four. Numbers are given
  // out when a frame is made, and the dropped ones keep theirs: 3 to 6 remain.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(CameraSoftTrigger(handle), 0);
  EXPECT_EQ(KsSimQueuedFrames(0), 4);
  // Frames 1 and 2 were dropped.
  for (uint32_t expected = 3; expected <= 6; ++expected) {
    Grab grab(handle, 10);
    ASSERT_EQ(grab.status, 0);
    EXPECT_EQ(grab.header.frame_number, expected);
  }
}

TEST_F(StreamingTest, ClearBufferDropsQueuedFrames) {
  const CameraHandle handle = OpenOnDemand();
  ASSERT_EQ(CameraPlay(handle), 0);
  ASSERT_EQ(CameraSetTriggerMode(handle, kTriggerSoftware), 0);
  ASSERT_EQ(CameraSoftTrigger(handle), 0);
  ASSERT_EQ(CameraSoftTrigger(handle), 0);
  ASSERT_EQ(CameraClearBuffer(handle), 0);
  EXPECT_EQ(KsSimQueuedFrames(0), 0);
  Grab grab(handle, 5);
  EXPECT_EQ(grab.status, kSimStatusTimeout);
}

TEST_F(StreamingTest, HardwareTriggerQueuesAFrameOnlyInHardwareMode) {
  const CameraHandle handle = OpenOnDemand();
  ASSERT_EQ(CameraPlay(handle), 0);
  ASSERT_EQ(CameraSetTriggerMode(handle, kTriggerSoftware), 0);
  // Firing the line in software mode succeeds as a call and simply exposes nothing, so the queue
  // has to be looked at to see the difference.
  ASSERT_EQ(KsSimFireHardwareTrigger(handle), 0);
  EXPECT_EQ(KsSimQueuedFrames(0), 0);
  ASSERT_EQ(CameraSetTriggerMode(handle, kTriggerHardware), 0);
  ASSERT_EQ(KsSimFireHardwareTrigger(handle), 0);
  Grab grab(handle, 100);
  EXPECT_EQ(grab.status, 0);
  // No camera is open under 12345, and the control API answers -1 for it.
  EXPECT_EQ(KsSimFireHardwareTrigger(12345), -1);
}

TEST_F(StreamingTest, TimeoutComesAfterTheWait) {
  const CameraHandle handle = OpenOnDemand();
  ASSERT_EQ(CameraPlay(handle), 0);
  ASSERT_EQ(CameraSetTriggerMode(handle, kTriggerSoftware), 0);
  // The time is taken before the call on a steady clock, so the measured span contains the whole
  // wait and a change of the system time cannot shorten it.
  const auto start = Clock::now();
  Grab grab(handle, 60);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(grab.status, kSimStatusTimeout);
  EXPECT_GE(elapsed, std::chrono::milliseconds(60));
}

TEST_F(StreamingTest, TriggerFromAnotherThreadWakesTheWait) {
  const CameraHandle handle = OpenOnDemand();
  ASSERT_EQ(CameraPlay(handle), 0);
  ASSERT_EQ(CameraSetTriggerMode(handle, kTriggerHardware), 0);
  // The pause gives the main thread time to enter its wait. Should the trigger come first on a
  // busy machine, the frame is queued and the grab still succeeds.
  std::thread trigger([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    KsSimFireHardwareTrigger(handle);
  });
  // The wait does not hold the library: the trigger gets through and ends it with a frame.
  Grab grab(handle, 10000);
  // The thread uses the local handle by reference and must end before the test returns; destroying
  // a thread that is still joinable would also terminate the program.
  trigger.join();
  EXPECT_EQ(grab.status, 0);
}

TEST_F(StreamingTest, CloseFromAnotherThreadEndsTheWait) {
  const CameraHandle handle = OpenOnDemand();
  ASSERT_EQ(CameraSetTriggerMode(handle, kTriggerSoftware), 0);
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    CameraUnInit(handle);
  });
  CameraFrameHeader header{};
  uint8_t* raw = nullptr;
  // The 10 second wait must end early with the handle's status and not with a timeout. If the
  // close happens to come before the call, the handle is already invalid and the answer is the
  // same.
  EXPECT_EQ(CameraGetImageBuffer(handle, &header, &raw, 10000), kSimStatusInvalidHandle);
  closer.join();
}

TEST_F(StreamingTest, ContinuousModeFollowsTheFrameClock) {
  ASSERT_EQ(KsSimConfigure(R"([{"name": "Cam", "frame_rate": 100}])"), 0);
  const CameraHandle handle = Open(0);
  ASSERT_EQ(CameraPlay(handle), 0);
  uint32_t previous = 0;
  for (int i = 0; i < 3; ++i) {
    Grab grab(handle, 1000);
    ASSERT_EQ(grab.status, 0);
    EXPECT_GT(grab.header.frame_number, previous);
    previous = grab.header.frame_number;
  }
  // The clock goes on while nobody takes frames; the queue keeps only the newest.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // At 100 frames a second, a sleep of 100 ms covers about ten periods, far more than the four
  // places in the queue.
  EXPECT_EQ(KsSimQueuedFrames(0), 4);
  Grab next(handle, 1000);
  ASSERT_EQ(next.status, 0);
  // The frames in between were dropped, so the number must jump. If previous is 3 and frames 4 to
  // 13 arrive, 10 to 13 are kept and the next grab gets 10, well above 4.
  EXPECT_GT(next.header.frame_number, previous + 1);
}

// Triggers faster than the frame rate: the first exposes at once, each next one when the sensor
// is free again, one frame period later; beyond the waiting exposures, a trigger exposes nothing.
TEST_F(StreamingTest, TriggerModesKeepToTheFrameRate) {
  ASSERT_EQ(KsSimConfigure(R"([{"name": "Cam", "frame_rate": 10}])"), 0);
  for (const int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    const CameraHandle handle = Open(0);
    ASSERT_EQ(CameraPlay(handle), 0);
    {
      Grab warm_up(handle, 1000);  // the chart is drawn with the first frame
      ASSERT_EQ(warm_up.status, 0);
    }
    ASSERT_EQ(CameraSetTriggerMode(handle, mode), 0);
    auto trigger = [&] {
      return mode == 1 ? CameraSoftTrigger(handle) : KsSimFireHardwareTrigger(handle);
    };
    const auto start = Clock::now();
    for (int i = 0; i < 8; ++i) ASSERT_EQ(trigger(), 0);
    std::vector<double> arrivals;
    // As many grabs as triggers are tried, and the first timeout ends the loop. The 500 ms are
    // five frame periods, long enough to tell that no further exposure is coming.
    for (int i = 0; i < 8; ++i) {
      Grab grab(handle, 500);
      if (grab.status != 0) break;
      arrivals.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // Five exposures: the one at once and the four that waited, a frame period (100 ms) apart.
    ASSERT_EQ(arrivals.size(), 5u);
    // The first arrival has no lower bound. The others may come no earlier than 98, 198, 298 and
    // 398 ms, where the 2 ms allow for small differences between the clocks' starting points.
    for (size_t i = 1; i < arrivals.size(); ++i) {
      EXPECT_GE(arrivals[i], 100.0 * static_cast<double>(i) - 2.0) << i;
    }
    // Closing restores the defaults, so the second mode also starts in continuous mode, which its
    // warm-up grab needs.
    CameraUnInit(handle);
  }
}

// Four cameras grabbed, processed, set and read in four threads at once, with the control API
// watching from a fifth: every call succeeds and every camera numbers its frames in order.
TEST_F(StreamingTest, FourCamerasInFourThreads) {
  ASSERT_EQ(KsSimConfigure(R"([{"name": "A", "width": 640, "height": 480},
      {"name": "B", "width": 640, "height": 480}, {"name": "C", "color": false, "width": 640,
      "height": 480}, {"name": "D", "color": false, "width": 640, "height": 480}])"),
            0);
  const auto list = Enumerate();
  ASSERT_EQ(list.size(), 4u);
  // The workers count failures instead of asserting, since a fatal assertion would leave only the
  // thread's own function and not the test.
  std::atomic<int> failures{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < list.size(); ++i) {
    // The index is captured by value because the loop goes on changing it while the thread runs;
    // all the rest is shared by reference.
    threads.emplace_back([&, i] {
      CameraDeviceInfo record = list[i];
      CameraHandle handle = 0;
      if (CameraInit(&record, -1, -1, &handle) != 0 || CameraPlay(handle) != 0) {
        ++failures;
        return;
      }
      // Three bytes for each pixel, 921600 in all. Each thread has its own output, so the library
      // is the only thing they share.
      std::vector<uint8_t> out(640 * 480 * 3);
      uint32_t previous = 0;
      for (int frame = 0; frame < 40; ++frame) {
        CameraFrameHeader header{};
        uint8_t* raw = nullptr;
        // Each round writes another exposure, from 50000 up to 89000, so the read at the end of
        // the round would notice a value from an earlier round or from another thread's camera.
        if (CameraSetExposureTime(handle, 50000 + 1000 * frame) != 0 ||
            CameraGetImageBuffer(handle, &header, &raw, 1000) != 0) {
          ++failures;
          // No buffer was handed out in this case, so the processing and the release below must be
          // skipped.
          continue;
        }
        // Gaps are allowed, as the queue may drop frames; a repeated or smaller number is not.
        if (header.frame_number <= previous) ++failures;
        previous = header.frame_number;
        if (CameraImageProcess(handle, raw, out.data(), &header) != 0) ++failures;
        if (CameraReleaseImageBuffer(handle, raw) != 0) ++failures;
        double exposure = 0;
        if (CameraGetExposureTime(handle, &exposure) != 0 || exposure != 50000 + 1000 * frame) {
          ++failures;
        }
      }
      if (CameraUnInit(handle) != 0) ++failures;
    });
  }
  std::thread watcher([&] {
    while (!done) {
      for (int i = 0; i < 4; ++i) {
        // The answers are not used. The calls are there to read the library's state while the four
        // workers change it.
        KsSimQueuedFrames(i);
        KsSimLastFrameNumber(i);
        KsSimOutstandingBuffers(i);
      }
    }
  });
  // The workers are joined first so that the watcher runs beside them to the end. Only then is
  // done set, without which the watcher would never leave its loop and its join would hang.
  for (std::thread& thread : threads) thread.join();
  done = true;
  watcher.join();
  EXPECT_EQ(failures, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(KsSimOutstandingBuffers(i), 0);
}

TEST_F(StreamingTest, RawBufferStaysValidUntilReleased) {
  const CameraHandle handle = OpenOnDemand();
  ASSERT_EQ(CameraPlay(handle), 0);
  CameraFrameHeader first_header{};
  CameraFrameHeader second_header{};
  uint8_t* first = nullptr;
  uint8_t* second = nullptr;
  ASSERT_EQ(CameraGetImageBuffer(handle, &first_header, &first, 0), 0);
  ASSERT_EQ(CameraGetImageBuffer(handle, &second_header, &second, 0), 0);
  // Both buffers are held at once, so the second frame must not be written over the first.
  EXPECT_NE(first, second);
  EXPECT_EQ(KsSimOutstandingBuffers(0), 2);
  EXPECT_EQ(CameraReleaseImageBuffer(handle, first), 0);
  // The pointer is no longer on loan after its first release. The second attempt must be refused
  // and must not take the other buffer off the count, so releasing that one still succeeds.
  EXPECT_EQ(CameraReleaseImageBuffer(handle, first), kSimStatusBadArgument);
  EXPECT_EQ(CameraReleaseImageBuffer(handle, second), 0);
  EXPECT_EQ(KsSimOutstandingBuffers(0), 0);
  EXPECT_EQ(KsSimLastFrameNumber(0), second_header.frame_number);
}

TEST_F(StreamingTest, NullOutputsAreRefused) {
  const CameraHandle handle = OpenOnDemand();
  ASSERT_EQ(CameraPlay(handle), 0);
  CameraFrameHeader header{};
  uint8_t* raw = nullptr;
  EXPECT_EQ(CameraGetImageBuffer(handle, nullptr, &raw, 0), kSimStatusBadArgument);
  EXPECT_EQ(CameraGetImageBuffer(handle, &header, nullptr, 0), kSimStatusBadArgument);
  EXPECT_EQ(CameraReleaseImageBuffer(handle, nullptr), kSimStatusBadArgument);
}

}  // namespace
}  // namespace kssim_test
