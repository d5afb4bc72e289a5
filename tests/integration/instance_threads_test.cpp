// Opens, closes, grabs and camera lists from several threads at once: each thread opening, grabbing
// and closing its own camera, camera lists beside each other and beside opens, a close of an
// instance that another thread is grabbing on, and sets and gets beside a grab and a close of
// the same instance. Every answer is checked as it comes; the thread
// sanitizer build runs the same patterns for the races that the answers alone do not show, and
// KS_STRESS_SECONDS makes the mixed run as long as wanted.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/threads_fixture.h"

namespace kstest::threads {
namespace {

constexpr int kOwnCameras = 4;       // one per opening thread
constexpr int kGrabbedCamera = 4;    // the one closed while another thread grabs on it
constexpr int kParameterCamera = 5;  // the one set and got while grabbed on and closed
constexpr int kSmallWidth = 64;
constexpr int kSmallHeight = 8;
constexpr int kGrabbedWidth = 640;  // frames that take a while to convert and copy
constexpr int kGrabbedHeight = 480;
constexpr double kOrdinarySeconds = 1.0;
constexpr int64_t kSoftwareTrigger = 1;

class InstanceThreadsTest : public ThreadsTest {
 protected:
  void SetUp() override {
    ThreadsTest::SetUp();
    if (HasFatalFailure()) return;
    std::vector<std::string> cameras;
    for (int i = 0; i < kOwnCameras; ++i) {
      names_.push_back("KS-T" + std::to_string(i));
      cameras.push_back(Camera(names_.back(), kSmallWidth, kSmallHeight));
    }
    names_.push_back("KS-G0");
    cameras.push_back(Camera(names_.back(), kGrabbedWidth, kGrabbedHeight));
    names_.push_back("KS-P0");
    cameras.push_back(Camera(names_.back(), kSmallWidth, kSmallHeight));
    ConfigureCameras(CameraList(cameras));
    KsSimLogEnable(0);  // millions of calls: the log would only grow
    for (const std::string& name : names_) records_.push_back(NewRecord(name));
  }
  void TearDown() override {
    KsSimLogEnable(1);
    ThreadsTest::TearDown();
  }

  // One open, grab and close of camera i's own instance.
  bool OpenGrabClose(int i) {
    Record* instance = records_[static_cast<size_t>(i)];
    if (const Herror status = OpenOne(instance); status != H_MSG_OK) {
      faults_.Add(names_[static_cast<size_t>(i)] + " open answered " + std::to_string(status));
      return false;
    }
    // Software trigger from the start: the grab's pause after switching the mode would make
    // every cycle 50 ms long.
    if (const Herror status = SetTriggerMode(instance, kSoftwareTrigger); status != H_MSG_OK) {
      faults_.Add(names_[static_cast<size_t>(i)] + " trigger_mode answered " +
                  std::to_string(status));
    }
    int32_t count = 0;
    int32_t width = 0;
    if (const Herror status = GrabOne(instance, &count, &width);
        status != H_MSG_OK || count != 1 || width != kSmallWidth) {
      faults_.Add(names_[static_cast<size_t>(i)] + " grab answered " + std::to_string(status) +
                  " with " + std::to_string(count) + " images " + std::to_string(width) + " wide");
    }
    if (const Herror status = CloseOne(instance); status != H_MSG_OK) {
      faults_.Add(names_[static_cast<size_t>(i)] + " close answered " + std::to_string(status));
      return false;
    }
    ++cycles_;
    return true;
  }

  bool List() {
    if (const std::string wrong = ListCameras(names_); !wrong.empty()) {
      faults_.Add("camera list: " + wrong);
    }
    ++lists_;
    return true;
  }

  // Opens the grabbed camera, lets another thread grab on it and closes it once that thread has
  // its first frame. Every grab before the close answers a frame; the first grab that does not
  // is the one that met the closed instance and answers as a grab on a closed instance does: 4,
  // or for an asynchronous grab 5304 once the close has cleared the started acquisition. Every
  // other cycle grabs asynchronously.
  bool CloseWhileGrabbing() {
    Record* instance = records_[kGrabbedCamera];
    if (const Herror status = OpenOne(instance); status != H_MSG_OK) {
      faults_.Add("KS-G0 open answered " + std::to_string(status));
      return false;
    }
    const bool asynchronous = closes_during_grabs_.load() % 2 == 1;
    // Software trigger for the synchronous grabs, as in OpenGrabClose; the asynchronous ones
    // take the continuous stream.
    const Herror prepared = asynchronous ? record().GrabStartAsync(proc_id(), &instance->live, -1.0)
                                         : SetTriggerMode(instance, kSoftwareTrigger);
    if (prepared != H_MSG_OK) faults_.Add("KS-G0 start answered " + std::to_string(prepared));
    std::atomic<int> frames{0};
    std::atomic<Herror> last{H_MSG_OK};
    std::thread grabber([&] {
      for (;;) {
        int32_t width = 0;
        const Herror status =
            asynchronous ? GrabAsyncOne(instance, &width) : GrabOne(instance, nullptr, &width);
        if (status != H_MSG_OK) {
          last = status;
          return;
        }
        if (width != kGrabbedWidth) faults_.Add("KS-G0 frame " + std::to_string(width) + " wide");
        ++frames;
      }
    });
    while (frames.load() == 0 && last.load() == H_MSG_OK) std::this_thread::yield();
    const Herror closed = CloseOne(instance);
    grabber.join();
    if (closed != H_MSG_OK) faults_.Add("KS-G0 close answered " + std::to_string(closed));
    const Herror met = last.load();
    if (met != H_MSG_VOID && !(asynchronous && met == H_ERR_FGNV)) {
      faults_.Add(std::string("KS-G0 ") + (asynchronous ? "asynchronous " : "") +
                  "grab beside the close answered " + std::to_string(met));
    }
    ++closes_during_grabs_;
    return closed == H_MSG_OK;
  }

  // A set or get on the instance as another thread grabs on it or closes it: every set answers
  // 2, every get 2 with a value of the right kind (a camera value, or the fallback once the close
  // has taken the camera).
  void SetAndGet(Record* instance) {
    struct Step {
      const char* name;
      int64_t value;  // set when not kGetOnly
    };
    constexpr int64_t kGetOnly = -1;
    static constexpr Step kSteps[] = {
        {"grab_timeout", 1000},      {"grab_timeout", kGetOnly},   {"bits_per_channel", 8},
        {"color_space", kGetOnly},   {"image_width", kSmallWidth}, {"gamma", kGetOnly},
        {"exposure_mode", kGetOnly}, {"trigger_mode", kGetOnly},
    };
    for (const Step& step : kSteps) {
      std::string name = step.name;
      Hcpar cell{};
      Herror status = H_MSG_OK;
      if (step.value != kGetOnly) {
        cell.par.l = step.value;
        cell.type = LONG_PAR;
        status = record().SetParam(proc_id(), &instance->live, name.data(), &cell, 1);
      } else {
        int32_t count = 0;
        status = record().GetParam(proc_id(), &instance->live, name.data(), &cell, &count);
        if (status == H_MSG_OK && cell.type != LONG_PAR && cell.type != STRING_PAR &&
            cell.type != DOUBLE_PAR) {
          faults_.Add(name + " answered a cell of type " + std::to_string(cell.type));
        }
      }
      if (status != H_MSG_OK) faults_.Add(name + " answered " + std::to_string(status));
    }
    ++parameter_rounds_;
  }

  // Opens the grabbed camera, grabs on it while another thread sets and gets its parameters,
  // closes it meanwhile, and lets the other thread go on through the closed record a little.
  bool ParametersBesideGrabAndClose() {
    Record* instance = records_[kParameterCamera];
    if (const Herror status = OpenOne(instance); status != H_MSG_OK) {
      faults_.Add("KS-P0 open answered " + std::to_string(status));
      return false;
    }
    SetTriggerMode(instance, kSoftwareTrigger);
    std::atomic<bool> closed{false};
    std::thread parameters([&] {
      while (!closed.load()) SetAndGet(instance);
      SetAndGet(instance);
    });
    constexpr int kGrabs = 4;
    for (int i = 0; i < kGrabs; ++i) {
      if (const Herror status = GrabOne(instance); status != H_MSG_OK) {
        faults_.Add("KS-P0 grab beside sets and gets answered " + std::to_string(status));
      }
    }
    const Herror status = CloseOne(instance);
    closed = true;
    parameters.join();
    if (status != H_MSG_OK) faults_.Add("KS-P0 close answered " + std::to_string(status));
    return status == H_MSG_OK;
  }

  void ExpectNoFaults() {
    EXPECT_EQ(faults_.count(), 0) << faults_.Report();
    ExpectEverythingReleased(static_cast<int>(names_.size()));
  }

  std::vector<std::string> names_;
  std::vector<Record*> records_;
  Faults faults_;
  std::atomic<int> cycles_{0};
  std::atomic<int> lists_{0};
  std::atomic<int> closes_during_grabs_{0};
  std::atomic<int> parameter_rounds_{0};
};

TEST_F(InstanceThreadsTest, FourThreadsOpenGrabAndCloseTheirOwnCameras) {
  std::vector<std::function<bool()>> bodies;
  for (int i = 0; i < kOwnCameras; ++i) bodies.push_back([this, i] { return OpenGrabClose(i); });
  RunEach(RunTime(kOrdinarySeconds), bodies);
  EXPECT_GT(cycles_.load(), kOwnCameras);
  ExpectNoFaults();
}

TEST_F(InstanceThreadsTest, TwoCameraListsAnswerTheirOwnEnumeration) {
  RunEach(RunTime(kOrdinarySeconds), {[this] { return List(); }, [this] { return List(); }});
  EXPECT_GT(lists_.load(), 2);
  ExpectNoFaults();
}

TEST_F(InstanceThreadsTest, CameraListBesideOpensAnswersItsOwnEnumeration) {
  RunEach(RunTime(kOrdinarySeconds),
          {[this] { return List(); }, [this] { return OpenGrabClose(0); }});
  EXPECT_GT(lists_.load(), 1);
  EXPECT_GT(cycles_.load(), 1);
  ExpectNoFaults();
}

TEST_F(InstanceThreadsTest, CloseWaitsForTheGrabInsideAndLaterGrabsAnswerNoCamera) {
  RunEach(RunTime(kOrdinarySeconds), {[this] { return CloseWhileGrabbing(); }});
  EXPECT_GT(closes_during_grabs_.load(), 1);
  ExpectNoFaults();
}

TEST_F(InstanceThreadsTest, SetsAndGetsBesideAGrabAndACloseOfTheSameInstance) {
  RunEach(RunTime(kOrdinarySeconds), {[this] { return ParametersBesideGrabAndClose(); }});
  EXPECT_GT(parameter_rounds_.load(), 1);
  ExpectNoFaults();
}

// A grab that comes through a record whose close has let the slot go, when the slot already
// serves the next open (a grab that started just before that close returned), stays out: it
// answers 4 and the next open's camera sees no call.
TEST_F(InstanceThreadsTest, GrabThroughARecordWhoseSlotServesTheNextOpenStaysOut) {
  Record* closed = records_[0];
  Record* next = records_[1];
  ASSERT_EQ(OpenOne(closed), H_MSG_OK);
  ASSERT_EQ(CloseOne(closed), H_MSG_OK);
  ASSERT_EQ(OpenOne(next), H_MSG_OK);
  ASSERT_EQ(next->live.gen_pointer, closed->live.gen_pointer) << "the slot is handed out again";
  KsSimLogEnable(1);
  ClearCalls();
  EXPECT_EQ(GrabOne(closed), H_MSG_VOID);
  EXPECT_EQ(CallNames(), std::vector<std::string>{});
  EXPECT_EQ(GrabOne(next), H_MSG_OK);
  EXPECT_EQ(CloseOne(next), H_MSG_OK);
  ExpectEverythingReleased(static_cast<int>(names_.size()));
}

// Everything at once: the run that KS_STRESS_SECONDS makes long.
TEST_F(InstanceThreadsTest, AllPatternsAtOnce) {
  std::vector<std::function<bool()>> bodies;
  for (int i = 0; i < kOwnCameras; ++i) bodies.push_back([this, i] { return OpenGrabClose(i); });
  bodies.push_back([this] { return List(); });
  bodies.push_back([this] { return List(); });
  bodies.push_back([this] { return CloseWhileGrabbing(); });
  bodies.push_back([this] { return ParametersBesideGrabAndClose(); });
  RunEach(RunTime(kOrdinarySeconds), bodies);
  EXPECT_GT(cycles_.load(), kOwnCameras);
  EXPECT_GT(lists_.load(), 2);
  EXPECT_GT(closes_during_grabs_.load(), 1);
  ExpectNoFaults();
  std::printf("%d open-grab-close cycles, %d camera lists, %d closes during grabs\n",
              cycles_.load(), lists_.load(), closes_during_grabs_.load());
}

}  // namespace
}  // namespace kstest::threads
