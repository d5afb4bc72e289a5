// The partial library: only start-up, enumeration, open and close, and one camera behind them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "camlib/camera_types.h"

namespace {

class PartialLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(KS_PARTIAL_CAMLIB_DIR "/KSCAMSDK_X64.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (library_ != nullptr) dlclose(library_);
  }
  template <typename F>
  F Bind(const char* name) {
    return reinterpret_cast<F>(dlsym(library_, name));
  }
  void* library_ = nullptr;
};

TEST_F(PartialLibraryTest, ExportsOnlyFourNames) {
  for (const char* name :
       {"CameraSdkInit", "CameraEnumerateDevice", "CameraInit", "CameraUnInit"}) {
    EXPECT_NE(dlsym(library_, name), nullptr) << name;
  }
  for (const char* name :
       {"CameraPlay", "CameraGetCapability", "CameraGetImageBuffer", "KsSimReset"}) {
    EXPECT_EQ(dlsym(library_, name), nullptr) << name;
  }
}

TEST_F(PartialLibraryTest, OneCameraOpensAndCloses) {
  auto enumerate = Bind<CameraSdkStatus (*)(CameraDeviceInfo*, int*)>("CameraEnumerateDevice");
  auto init = Bind<CameraSdkStatus (*)(CameraDeviceInfo*, int, int, CameraHandle*)>("CameraInit");
  auto uninit = Bind<CameraSdkStatus (*)(CameraHandle)>("CameraUnInit");
  ASSERT_NE(enumerate, nullptr);
  CameraDeviceInfo list[4] = {};
  int count = 4;
  ASSERT_EQ(enumerate(list, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(list[0].friendly_name, "KS-P640");
  CameraHandle handle = 0;
  ASSERT_EQ(init(&list[0], -1, -1, &handle), 0);
  EXPECT_GT(handle, 0);
  EXPECT_NE(init(&list[0], -1, -1, &handle), 0);  // already open
  EXPECT_EQ(uninit(handle), 0);
  EXPECT_NE(uninit(handle), 0);
}

}  // namespace
