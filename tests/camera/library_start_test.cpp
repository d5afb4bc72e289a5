// The library starts in its first call of a process, reading the camera file then: whatever is
// thrown while it starts answers that call's failure, and the next call starts it again.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "camlib/camera_api.h"
#include "sim/camera/sim_control.h"
#include "tests/support/env_var_scope.h"
#include "tests/support/registry_file.h"

namespace {

TEST(SimulatedLibraryStart, AnExceptionWhileItStartsAnswersTheFirstCallsFailure) {
  // The counts take in this test itself.
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (unit.successful_test_count() + unit.failed_test_count() + unit.skipped_test_count() > 1) {
    GTEST_SKIP() << "needs a process of its own (ctest gives each test one): the library has "
                    "started in an earlier test";
  }
  kstest::ScratchDir dir;
  const std::string path = dir.File("cameras.json");
  std::ofstream(path) << R"([{"name": "Started", "serial": "S1"}])";
  kstest::EnvVarScope cameras("KESTROLANE_SIM_CAMERAS", path.c_str());
  KsSimFailCameraFileStep(-1);  // opening the file throws
  int status = 0;
  EXPECT_NO_THROW(status = CameraSdkInit(0));
  EXPECT_EQ(status, kSimStatusFailed);

  EXPECT_EQ(CameraSdkInit(0), 0) << "started now";
  CameraDeviceInfo list[4];
  int count = 4;
  ASSERT_EQ(CameraEnumerateDevice(list, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(list[0].serial_number, "S1");
}

}  // namespace
