// Failure sweeps over the grab through the real module: the n-th host allocation, the n-th new
// image, the n-th global access and the n-th call of each camera library function the grab uses
// fail in turn, n = 1, 2, 3, ... until a run meets no failure. Every run answers success or an
// allowed error, leaves no raw frame with the camera, and after close no host memory is left.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "host/host_services.h"
#include "tests/integration/grab_fixture.h"

namespace {

using kstest::grab::kColourCamera;
using kstest::grab::kGrayCamera;

// Grabs per run: the first switches the camera to software trigger, the others do not.
constexpr int kGrabsPerRun = 3;
constexpr int64_t kShortWaitMs = 30;
constexpr int32_t kSavedGlobal = 7;

class GrabSweepTest : public kstest::grab::GrabTest {
 protected:
  static int64_t HostBlocks() { return kshost::GetMemoryStats().blocks_outstanding; }

  // Opens on the camera, grabs kGrabsPerRun times and closes, checking every answer against the
  // allowed ones. Answers false when the open was refused (with an allowed status).
  bool RunOnce(int camera, const std::set<Herror>& allowed_grabs,
               const std::set<Herror>& allowed_opens = {H_MSG_OK}) {
    kstest::OpenArgs args;
    args.device = camera == kColourCamera ? kstest::grab::kColourName : kstest::grab::kGrayName;
    args.color_space = camera == kColourCamera ? "BGR24" : "Gray";
    FGInstance* instance = nullptr;
    const Herror opened = Open(args, &instance);
    EXPECT_TRUE(allowed_opens.contains(opened)) << "open answered " << opened;
    if (opened != H_MSG_OK) return false;
    StateOf(instance).grab_timeout_ms = kShortWaitMs;
    kshost::SetGlobal(HGInitNewImage, kSavedGlobal);
    for (int grab = 1; grab <= kGrabsPerRun; ++grab) {
      const int32_t global_before = kshost::GetGlobal(HGInitNewImage);
      const Herror grabbed = Grab(instance);
      EXPECT_TRUE(allowed_grabs.contains(grabbed)) << "grab " << grab << " answered " << grabbed;
      if (grabbed == H_MSG_OK) {
        EXPECT_EQ(kshost::GetGlobal(HGInitNewImage), global_before) << "grab " << grab;
        EXPECT_FALSE(instance->async_grab);
      }
      EXPECT_EQ(KsSimOutstandingBuffers(camera), 0) << "grab " << grab;
      kshost::ReleaseImages();
    }
    EXPECT_EQ(Close(instance), H_MSG_OK);
    return true;
  }

  void ExpectNothingLeft() {
    EXPECT_EQ(HostBlocks(), 0) << kshost::LeakReport();
    EXPECT_EQ(KsSimHandleOf(kColourCamera), 0);
    EXPECT_EQ(KsSimHandleOf(kGrayCamera), 0);
  }
};

// Host faults: each point fails once at the n-th call from the start of the run.
struct HostFaultCase {
  const char* what;
  std::function<void(int)> arm;
  bool trace_memory;
};
void PrintTo(const HostFaultCase& c, std::ostream* out) {
  *out << c.what;
}

class GrabHostFaultSweep : public GrabSweepTest,
                           public testing::WithParamInterface<HostFaultCase> {};

TEST_P(GrabHostFaultSweep, EveryRunAnswersSuccessOrTheFault) {
  const HostFaultCase& c = GetParam();
  kshost::SetTraceMemory(c.trace_memory);
  for (const int camera : {kGrayCamera, kColourCamera}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::to_string(camera) + " / n = " + std::to_string(n));
      c.arm(n);
      RunOnce(camera, {H_MSG_OK, kshost::kHostInjectedFault},
              {H_MSG_OK, kshost::kHostInjectedFault});
      ExpectNothingLeft();
      const bool fired = kshost::InjectedFaultFired();
      c.arm(0);
      if (!fired) break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, GrabHostFaultSweep,
    testing::Values(HostFaultCase{"allocation", &kshost::FailNthAllocation, false},
                    HostFaultCase{"checked_allocation", &kshost::FailNthAllocation, true},
                    HostFaultCase{"new_image", &kshost::FailNthNewImage, false},
                    HostFaultCase{"global_access", &kshost::FailNthGlobalAccess, false}),
    [](const testing::TestParamInfo<HostFaultCase>& info) { return std::string(info.param.what); });

// Library faults: the n-th call of one function answers a failure, with or without doing its
// work first. A missing frame is the only failure a grab reports.
struct LibraryFaultCase {
  const char* function;
  bool write_outputs;
};
void PrintTo(const LibraryFaultCase& c, std::ostream* out) {
  *out << c.function << (c.write_outputs ? " after its work" : "");
}

class GrabLibraryFaultSweep : public GrabSweepTest,
                              public testing::WithParamInterface<LibraryFaultCase> {};

TEST_P(GrabLibraryFaultSweep, EveryRunAnswersSuccessOrNoFrame) {
  const LibraryFaultCase& c = GetParam();
  for (const int camera : {kGrayCamera, kColourCamera}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::to_string(camera) + " / n = " + std::to_string(n));
      KsSimClearInjections();
      KsSimInjectStatus(c.function, kSimStatusFailed, n, c.write_outputs ? 1 : 0);
      RunOnce(camera, {H_MSG_OK, H_ERR_FGTIMEOUT});
      ExpectNothingLeft();
      const bool fired = KsSimInjectionsFired() > 0;
      KsSimClearInjections();
      if (!fired) break;
    }
  }
}

// Left out: a frame wait that fails after handing out a frame (the grab then knows of no frame to
// release) and a release that fails without releasing (the library keeps the frame it refused
// to take back); both leave a frame with the library that the module cannot return.
INSTANTIATE_TEST_SUITE_P(Functions, GrabLibraryFaultSweep,
                         testing::Values(LibraryFaultCase{"CameraGetTriggerMode", false},
                                         LibraryFaultCase{"CameraGetTriggerMode", true},
                                         LibraryFaultCase{"CameraSetTriggerMode", false},
                                         LibraryFaultCase{"CameraSetTriggerMode", true},
                                         LibraryFaultCase{"CameraClearBuffer", false},
                                         LibraryFaultCase{"CameraClearBuffer", true},
                                         LibraryFaultCase{"CameraSoftTrigger", false},
                                         LibraryFaultCase{"CameraSoftTrigger", true},
                                         LibraryFaultCase{"CameraGetImageBuffer", false},
                                         LibraryFaultCase{"CameraImageProcess", false},
                                         LibraryFaultCase{"CameraImageProcess", true},
                                         LibraryFaultCase{"CameraReleaseImageBuffer", true},
                                         LibraryFaultCase{"CameraImageOverlay", false},
                                         LibraryFaultCase{"CameraImageOverlay", true}),
                         [](const testing::TestParamInfo<LibraryFaultCase>& info) {
                           return std::string(info.param.function) +
                                  (info.param.write_outputs ? "_after_work" : "");
                         });

}  // namespace
