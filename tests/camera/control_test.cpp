// The control API's watch over the library: the call log and injected statuses.
#include <cstring>
#include <functional>
#include <string>

#include "tests/camera/camera_fixture.h"

namespace kssim_test {
namespace {

using ControlTest = SimCameraTest;

// Reads the newest log entry. On an empty log the index is -1, which KsSimGetCall refuses, so the
// test fails and gets a zeroed record. The KsSim control calls are not logged themselves, so
// looking at the log does not change it.
KsSimCall LastCall() {
  KsSimCall call{};
  EXPECT_EQ(KsSimGetCall(KsSimCallCount() - 1, &call), 0);
  return call;
}

TEST_F(ControlTest, CallLogRecordsArgumentsAsText) {
  const CameraHandle handle = Open(kColorCamera);
  const std::string h = std::to_string(handle);
  CameraResolution custom = CustomRegion(0, 0, 1280, 960, Binning::kSum);
  // Set by hand because CustomRegion leaves the output size at 0; the logged text shows it as
  // out=640x480.
  custom.output_width = 640;
  custom.output_height = 480;
  double exposure = 0;
  int mirror = 0;
  auto list = Enumerate();
  CameraHandle second = 0;
  struct Case {
    // The lambdas capture the locals by reference, so handle, list, custom and the output
    // variables must be declared before the table and outlive it.
    std::function<CameraSdkStatus()> call;
    const char* function;
    std::string arguments;
  };
  // Output pointers are logged as ptr or null, never as an address, which keeps the text the same
  // from run to run. Strings are quoted, a device record appears by its name and a resolution as
  // its fields in braces. 4000000000 does not fit a signed 32-bit integer, so it shows that the
  // value is logged as unsigned.
  const Case cases[] = {
      {[&] { return CameraSetMirror(handle, 1, 0); }, "CameraSetMirror", h + ", 1, 0"},
      {[&] { return CameraSetExposureTime(handle, 12.5); }, "CameraSetExposureTime", h + ", 12.5"},
      {[&] { return CameraGetExposureTime(handle, &exposure); }, "CameraGetExposureTime",
       h + ", ptr"},
      {[&] { return CameraGetMirror(handle, 0, &mirror); }, "CameraGetMirror", h + ", 0, ptr"},
      {[&] { return CameraGetDenoise3DParams(handle, &mirror, &mirror, nullptr, nullptr); },
       "CameraGetDenoise3DParams", h + ", ptr, ptr, null, null"},
      {[&] { return CameraSetIspOutFormat(handle, kOutputBgr24); }, "CameraSetIspOutFormat",
       h + ", 35127317"},
      {[&] { return CameraSetStrobeDelayTime(handle, 4000000000u); }, "CameraSetStrobeDelayTime",
       h + ", 4000000000"},
      {[&] { return CameraSetImageResolution(handle, &custom); }, "CameraSetImageResolution",
       h + ", {idx=255 sum=1 avg=0 off=0,0 fov=1280x960 out=640x480}"},
      {[&] {
         return CameraCreateSettingPage(handle, nullptr, "[KS-C1280]Camera Settings", nullptr,
                                        nullptr, 0);
       },
       "CameraCreateSettingPage", h + ", null, \"[KS-C1280]Camera Settings\", null, null, 0"},
      {[&] { return CameraInit(&list[kMonoCamera], -1, -1, &second); }, "CameraInit",
       "KS-M1440, -1, -1, ptr"},
      {[&] { return CameraSdkInit(2); }, "CameraSdkInit", "2"},
  };
  for (const Case& c : cases) {
    // Drops the entries left by Open, Enumerate and the previous case, so the call under test is
    // the sole entry.
    KsSimClearLog();
    const CameraSdkStatus status = c.call();
    ASSERT_EQ(KsSimCallCount(), 1) << c.function;
    const KsSimCall call = LastCall();
    EXPECT_STREQ(call.function, c.function);
    EXPECT_EQ(call.arguments, c.arguments);
    // Compares with what the call returned and not with 0: this table is about the log matching
    // the call, whether or not it succeeded.
    EXPECT_EQ(call.status, status);
  }
}

TEST_F(ControlTest, CallLogRecordsFailuresAndMonotonicTimes) {
  KsSimClearLog();
  // No camera was opened, so 4242 is no valid handle; a refused call must still be logged.
  CameraPlay(4242);
  CameraPause(4242);
  ASSERT_EQ(KsSimCallCount(), 2);
  KsSimCall first{};
  KsSimCall second{};
  ASSERT_EQ(KsSimGetCall(0, &first), 0);
  ASSERT_EQ(KsSimGetCall(1, &second), 0);
  EXPECT_STREQ(first.function, "CameraPlay");
  EXPECT_EQ(first.status, kSimStatusInvalidHandle);
  // Equal times are allowed, since both calls can fall within the same tick of the clock.
  EXPECT_GE(second.time_ms, first.time_ms);
  // With two entries the valid indexes are 0 and 1; one past the end, a negative index and a null
  // record all answer -1.
  EXPECT_EQ(KsSimGetCall(2, &first), -1);
  EXPECT_EQ(KsSimGetCall(-1, &first), -1);
  EXPECT_EQ(KsSimGetCall(0, nullptr), -1);
}

TEST_F(ControlTest, DisabledLogRecordsNothing) {
  KsSimClearLog();
  KsSimLogEnable(0);
  CameraSdkInit(0);
  EXPECT_EQ(KsSimCallCount(), 0);
  KsSimLogEnable(1);
  CameraSdkInit(0);
  EXPECT_EQ(KsSimCallCount(), 1);
}

TEST_F(ControlTest, CallLogKeepsTheNewestCallsWhenFull) {
  KsSimClearLog();
  // Ten calls more than the log holds. Calls 0 to 9 are dropped, so index 0 is then the call made
  // with i = 10, whose argument text is "10".
  const int total = 100000 + 10;
  for (int i = 0; i < total; ++i) CameraSdkInit(i);
  EXPECT_EQ(KsSimCallCount(), 100000);
  KsSimCall oldest{};
  ASSERT_EQ(KsSimGetCall(0, &oldest), 0);
  EXPECT_STREQ(oldest.arguments, "10");
}

TEST_F(ControlTest, InjectionOnEveryCall) {
  const CameraHandle handle = Open(kColorCamera);
  // The third argument picks the call to hit, with 0 meaning every call; the fourth says whether
  // the real work is still done.
  KsSimInjectStatus("CameraSetGamma", -77, 0, 0);
  EXPECT_EQ(CameraSetGamma(handle, 300), -77);
  EXPECT_EQ(CameraSetGamma(handle, 300), -77);
  int gamma = 0;
  ASSERT_EQ(CameraGetGamma(handle, &gamma), 0);
  EXPECT_EQ(gamma, 100) << "an injection without outputs does no work";
  EXPECT_EQ(KsSimInjectionsFired(), 2);
  // The getter was the last call and is not injected, so its logged status is its own.
  EXPECT_EQ(LastCall().status, 0);
  // Also sets the fired counter back to 0, so counts must be read before clearing.
  KsSimClearInjections();
  EXPECT_EQ(KsSimInjectionsFired(), 0);
  EXPECT_EQ(CameraSetGamma(handle, 300), 0);
}

TEST_F(ControlTest, InjectionOnTheNthCallOnly) {
  const CameraHandle handle = Open(kColorCamera);
  // Call 2 alone fails: the first and third play normally and the injection counts as fired once.
  KsSimInjectStatus("CameraPlay", -5, 2, 0);
  EXPECT_EQ(CameraPlay(handle), 0);
  EXPECT_EQ(CameraPlay(handle), -5);
  EXPECT_EQ(CameraPlay(handle), 0);
  EXPECT_EQ(KsSimInjectionsFired(), 1);
}

TEST_F(ControlTest, InjectionWithOutputsDoesTheWorkAndAnswersTheStatus) {
  auto list = Enumerate();
  // Calls are counted from the injection onwards, so the Enumerate above does not use up call 1.
  // The records are filled and count goes from 4 to 2 although the status is -9.
  KsSimInjectStatus("CameraEnumerateDevice", -9, 1, 1);
  std::vector<CameraDeviceInfo> records(4);
  int count = 4;
  EXPECT_EQ(CameraEnumerateDevice(records.data(), &count), -9);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(NameOf(records[1]), "KS-M1440");

  KsSimInjectStatus("CameraInit", 0, 0, 0);  // "success" without a handle written
  // Starts at -1 so that a handle left unwritten can be told from one set to 0.
  CameraHandle handle = -1;
  EXPECT_EQ(CameraInit(&list[0], -1, -1, &handle), 0);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(KsSimHandleOf(0), 0);
}

TEST_F(ControlTest, InjectedGetterWithOutputsReportsTheStoredValue) {
  const CameraHandle handle = Open(kColorCamera);
  ASSERT_EQ(CameraSetTriggerMode(handle, kTriggerHardware), 0);
  KsSimInjectStatus("CameraGetTriggerMode", -1, 0, 1);
  int mode = 0;
  EXPECT_EQ(CameraGetTriggerMode(handle, &mode), -1);
  // The stored hardware mode arrives despite the status of -1; the variable started at 0, so the
  // getter must have written it.
  EXPECT_EQ(mode, 2);
}

TEST_F(ControlTest, ResetClosesCamerasAndClearsTheControls) {
  const CameraHandle handle = Open(kColorCamera);
  // Leaves an injection, a getter override and a disabled log behind, all of which the reset has
  // to undo.
  KsSimInjectStatus("CameraPlay", -5, 0, 0);
  KsSimOverrideGetter("CameraGetRotate", 0, 3);
  KsSimLogEnable(0);
  KsSimReset();
  EXPECT_EQ(CameraPlay(handle), kSimStatusInvalidHandle);
  // Exactly one entry, the CameraPlay just above: the reset emptied the log and switched it on
  // again.
  EXPECT_EQ(KsSimCallCount(), 1);
  EXPECT_EQ(KsSimInjectionsFired(), 0);
  const CameraHandle reopened = Open(kColorCamera);
  EXPECT_EQ(CameraPlay(reopened), 0);
  int rotation = -1;
  ASSERT_EQ(CameraGetRotate(reopened, &rotation), 0);
  // The override would have answered 3; the -1 it started from shows that the getter wrote the 0.
  EXPECT_EQ(rotation, 0);
}

}  // namespace
}  // namespace kssim_test
