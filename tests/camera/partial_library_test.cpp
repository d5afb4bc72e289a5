// The partial library: only start-up, enumeration, open and close, and one camera behind them.
#include <gtest/gtest.h>

#include <cstring>

#include "camlib/camera_types.h"
#include "platform/platform.h"
#include "tests/support/loaded_library.h"

namespace {

// The library is loaded at run time and its functions are looked up by name. Linking against it
// would fail on the names it does not export, and those are part of what is tested.
class PartialLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = kstest::CameraLibraryIn(KS_PARTIAL_CAMLIB_DIR);
    library_ = platform::LoadLibrary(path.c_str());
    ASSERT_NE(library_, nullptr) << path << ": error " << platform::GetLastError();
  }
  // TearDown also runs after a fatal failure in SetUp, when there is no library to free.
  void TearDown() override {
    if (library_ != nullptr) platform::FreeLibrary(library_);
  }
  // The cast checks nothing, so F must match the exported function's signature exactly. The
  // pointer is null for a missing name and is valid until TearDown frees the library.
  template <typename F>
  F Bind(const char* name) {
    return reinterpret_cast<F>(platform::GetProcAddress(library_, name));
  }
  platform::LibraryHandle library_ = nullptr;
};

TEST_F(PartialLibraryTest, ExportsOnlyFourNames) {
  for (const char* name :
       {"CameraSdkInit", "CameraEnumerateDevice", "CameraInit", "CameraUnInit"}) {
    EXPECT_NE(platform::GetProcAddress(library_, name), nullptr) << name;
  }
  for (const char* name :
       {"CameraPlay", "CameraGetCapability", "CameraGetImageBuffer", "KsSimReset"}) {
    EXPECT_EQ(platform::GetProcAddress(library_, name), nullptr) << name;
  }
}

TEST_F(PartialLibraryTest, OneCameraOpensAndCloses) {
  auto enumerate = Bind<CameraSdkStatus (*)(CameraDeviceInfo*, int*)>("CameraEnumerateDevice");
  auto init = Bind<CameraSdkStatus (*)(CameraDeviceInfo*, int, int, CameraHandle*)>("CameraInit");
  auto uninit = Bind<CameraSdkStatus (*)(CameraHandle)>("CameraUnInit");
  ASSERT_NE(enumerate, nullptr);
  CameraDeviceInfo list[4] = {};
  // The count goes in as the room in the list, 4, and comes back as the number of cameras found,
  // 1.
  int count = 4;
  ASSERT_EQ(enumerate(list, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(list[0].friendly_name, "KS-P640");
  CameraHandle handle = 0;
  ASSERT_EQ(init(&list[0], -1, -1, &handle), 0);
  EXPECT_GT(handle, 0);
  // The refused call gets the same variable, and the close below works only if it left the first
  // handle in it.
  EXPECT_NE(init(&list[0], -1, -1, &handle), 0);  // already open
  EXPECT_EQ(uninit(handle), 0);
  EXPECT_NE(uninit(handle), 0);
}

}  // namespace
