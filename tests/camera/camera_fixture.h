// A fresh simulated library for every test, and small helpers to open and grab.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "camlib/camera_api.h"
#include "sim/camera/sim_control.h"
#include "tests/support/env_var_scope.h"

namespace kssim_test {

inline constexpr int kColorCamera = 0;  // built-in KS-C1280
inline constexpr int kMonoCamera = 1;   // built-in KS-M1440

inline std::vector<CameraDeviceInfo> Enumerate() {
  std::vector<CameraDeviceInfo> list(256);
  int count = static_cast<int>(list.size());
  EXPECT_EQ(CameraEnumerateDevice(list.data(), &count), 0);
  list.resize(static_cast<size_t>(count));
  return list;
}

inline std::string NameOf(const CameraDeviceInfo& record) {
  return std::string(record.friendly_name, strnlen(record.friendly_name, kDeviceTextSize));
}

class SimCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kstest::UnsetEnv("KESTROLANE_SIM_CAMERAS");
    KsSimReset();
  }
  void TearDown() override { KsSimReset(); }

  // Opens camera i of the enumeration; fails the test when it cannot.
  CameraHandle Open(int index) {
    auto list = Enumerate();
    EXPECT_LT(static_cast<size_t>(index), list.size());
    CameraHandle handle = 0;
    EXPECT_EQ(CameraInit(&list.at(static_cast<size_t>(index)), -1, -1, &handle), 0);
    return handle;
  }
};

// A custom region request: the sensor window at (x, y), width x height, binned 2 x 2 as asked.
enum class Binning { kNone, kSum, kAverage };
inline CameraResolution CustomRegion(int32_t x, int32_t y, int32_t width, int32_t height,
                                     Binning binning = Binning::kNone) {
  CameraResolution region{};
  region.preset_index = kCustomResolutionIndex;
  region.offset_x = x;
  region.offset_y = y;
  region.fov_width = width;
  region.fov_height = height;
  region.bin_sum_mode = binning == Binning::kSum ? 1 : 0;
  region.bin_average_mode = binning == Binning::kAverage ? 1 : 0;
  return region;
}

// One grabbed raw frame, released when it goes out of scope.
struct Grab {
  Grab(CameraHandle h, uint32_t wait_ms) : handle(h) {
    status = CameraGetImageBuffer(handle, &header, &raw, wait_ms);
  }
  ~Grab() {
    if (status == 0) CameraReleaseImageBuffer(handle, raw);
  }
  Grab(const Grab&) = delete;
  Grab& operator=(const Grab&) = delete;

  CameraHandle handle;
  CameraFrameHeader header{};
  uint8_t* raw = nullptr;
  CameraSdkStatus status = 0;
};

}  // namespace kssim_test
