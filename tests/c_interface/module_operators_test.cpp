// The real module and its simulated cameras through the C interface: a C program in simple mode
// whose pixels are the simulator's to the byte, 16-bit grabs in tuple mode, and programs that
// open, grab and close on several handles from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "sim/camera/sim_control.h"
#include "sim/host/c_interface/stand_in_extras.h"
#include "tests/c_interface/c_interface_fixture.h"
#include "tests/ksacq/ksacq_process.h"
#include "tests/support/registry_file.h"

namespace {

using kscapitest::OpenTuples;
using kscapitest::Tuple;

// These are positions in the kCameras list: 0 is the KS-C512 entry and 1 the KS-M512 entry. The
// simulator's expected-image calls take a camera by this index, so a change to the order of the
// list has to change both constants.
constexpr int kColourCamera = 0;
constexpr int kGrayCamera = 1;
// Asks KsSimExpectedImage for its pixel layout. The pixel test then reads the result as three
// bytes a pixel, blue first.
constexpr uint32_t kBgr24 = 0x2180015;
// Small cameras showing the test chart, with its frame-number strip, at no frame interval.
constexpr const char* kCameras = R"({"cameras": [
  {"name": "KS-C512", "port": "USB3", "serial": "C512", "color": true, "width": 640, "height": 160,
   "sensor_bits": 8, "media_bits": [8, 12], "frame_rate": 0},
  {"name": "KS-M512", "port": "USB3", "serial": "M512", "color": false, "width": 640, "height": 160,
   "sensor_bits": 12, "media_bits": [8, 10, 12], "frame_rate": 0}
]})";

class ModuleOperatorsTest : public kscapitest::CInterfaceTest {
 protected:
  // Configures the simulator inside the test process only. The C program runs as a process of its
  // own and gets the same JSON through a file, so both sides have to be given kCameras for their
  // pixels to agree.
  void SetUp() override {
    CInterfaceTest::SetUp();
    ASSERT_EQ(KsSimConfigure(kCameras), kSimConfigLoaded);
  }
};

// "W H\n" and then the planes, as the C program writes them.
struct Planes {
  int32_t width = 0;
  int32_t height = 0;
  // Everything after the size line: the planes back to back, one byte a pixel, with no padding
  // between rows.
  std::vector<uint8_t> bytes;
  // For a 640 by 160 picture, plane 2 starts at byte 2 * 640 * 160 = 204800. The index has to stay
  // below the count that ReadPlanes was given.
  const uint8_t* plane(int i) const {
    return bytes.data() + static_cast<size_t>(i) * static_cast<size_t>(width) * height;
  }
};

// Returns a value, so it can't use the fatal ASSERT macros, which need a void function. Without a
// readable size line it records a failure and returns with no bytes.
Planes ReadPlanes(const std::string& path, int count) {
  Planes planes;
  const std::string text = kstest::ReadFile(path);
  const size_t end = text.find('\n');
  if (end == std::string::npos ||
      std::sscanf(text.c_str(), "%d %d", &planes.width, &planes.height) != 2) {
    ADD_FAILURE() << path << " has no size line";
    return planes;
  }
  // Only the first newline ends the header. A pixel may have the same byte value, so the rest is
  // taken as raw bytes and never searched for line ends.
  planes.bytes.assign(text.begin() + static_cast<ptrdiff_t>(end) + 1, text.end());
  EXPECT_EQ(planes.bytes.size(), static_cast<size_t>(planes.width) * planes.height * count);
  return planes;
}

// Reads the number the camera drew into the picture. With it the simulator can be asked for that
// very frame, so the comparison needs no assumption about which frame the program happened to
// grab.
uint32_t FrameNumber(const uint8_t* plane, int32_t width, int32_t height) {
  uint32_t number = 0;
  EXPECT_EQ(KsSimReadFrameNumber(plane, width, height, 1, &number), 0);
  return number;
}

TEST_F(ModuleOperatorsTest, CProgramInSimpleModeGrabsTheSimulatorsPixels) {
  kstest::ScratchDir dir;
  kstest::WriteFile(dir.File("cameras.json"), kCameras);
  kscli::ProcessOptions options;
  // The child process finds its cameras through this variable, as the fixture's KsSimConfigure
  // call does not reach it.
  options.environment["KESTROLANE_SIM_CAMERAS"] = dir.File("cameras.json");
  const kscli::ProcessResult run = kscli::RunProgram(
      kscapitest::CProgramPath(), {dir.File("gray"), dir.File("colour")}, options);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("strobe_mode MANUAL\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("colour 3 channels of byte"), std::string::npos) << run.out;

  const Planes gray = ReadPlanes(dir.File("gray"), 1);
  ASSERT_GT(gray.width, 0);
  std::vector<uint8_t> expected(gray.bytes.size());
  int32_t width = 0;
  int32_t height = 0;
  ASSERT_EQ(KsSimExpectedGray8(kGrayCamera, FrameNumber(gray.plane(0), gray.width, gray.height),
                               expected.data(), static_cast<int>(expected.size()), &width, &height),
            0);
  EXPECT_EQ(width, gray.width);
  EXPECT_EQ(height, gray.height);
  // The interface delivers 8-bit gray's 255 as 254.
  std::replace(expected.begin(), expected.end(), uint8_t{255}, uint8_t{254});
  // Compared as a bool, so that a mismatch prints this sentence and not the contents of two pixel
  // vectors.
  EXPECT_TRUE(gray.bytes == expected) << "the gray pixels differ from the simulator's";

  const Planes colour = ReadPlanes(dir.File("colour"), 3);
  ASSERT_GT(colour.width, 0);
  std::vector<uint8_t> bgr(static_cast<size_t>(colour.width) * colour.height * 3);
  ASSERT_EQ(
      KsSimExpectedImage(kColourCamera, FrameNumber(colour.plane(1), colour.width, colour.height),
                         kBgr24, bgr.data(), static_cast<int>(bgr.size()), &width, &height),
      0);
  // Differences are counted and checked once after the loops; a check at each sample could report
  // hundreds of thousands of failures for one wrong frame.
  int64_t differing = 0;
  for (int32_t y = 0; y < colour.height; ++y) {
    // The camera stores the bottom row first; the planes are red, green and blue, top row first.
    const uint8_t* source = bgr.data() + static_cast<size_t>(colour.height - 1 - y) * width * 3;
    for (int32_t x = 0; x < colour.width; ++x) {
      const size_t at = static_cast<size_t>(y) * colour.width + x;
      // Pixel x = 1 occupies source bytes 3, 4 and 5 as blue, green and red, so red comes from
      // offset x * 3 + 2 and blue from x * 3.
      differing += colour.plane(0)[at] != source[x * 3 + 2];
      differing += colour.plane(1)[at] != source[x * 3 + 1];
      differing += colour.plane(2)[at] != source[x * 3];
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(ModuleOperatorsTest, SixteenBitGrabIsAUint2ImageOfSixteenSignificantBits) {
  OpenTuples open("Kestrolane", "KS-M512", "Gray");
  // Whatever the tuple holds is destroyed before F_create_tuple_i builds a new value in the same
  // place.
  F_destroy_tuple(open.bits.out());
  F_create_tuple_i(open.bits.out(), 12);  // more than 8 bits: two bytes a pixel
  Tuple handle;
  ASSERT_EQ(open.Open(handle.out()), H_MSG_TRUE);
  FGInstance record{};
  ASSERT_EQ(kshost_instance_record(handle, &record), H_MSG_TRUE);
  // The instance record keeps the 12 bits asked for, while the image made from the grab reports 16
  // below. The two figures are separate and should not be made to match.
  EXPECT_EQ(record.bits_per_channel, 12);
  Hobject image = nullptr;
  ASSERT_EQ(T_grab_image(&image, handle), H_MSG_TRUE);
  Tuple type;
  ASSERT_EQ(T_get_image_type(image, type.out()), H_MSG_TRUE);
  EXPECT_STREQ(F_get_s(&type.get(), 0), "uint2");
  EXPECT_EQ(kshost_image_bits(image), 16);
  EXPECT_EQ(clear_obj(image), H_MSG_TRUE);
  EXPECT_EQ(T_close_framegrabber(handle), H_MSG_TRUE);
  EXPECT_EQ(kshost_instance_record(handle, &record), kshost::kHostInstanceClosed);
}

// Each thread a program's loop on its own camera; a third makes and clears objects meanwhile.
TEST_F(ModuleOperatorsTest, HandlesOnSeveralThreadsOpenGrabAndCloseSideBySide) {
  constexpr int kRounds = 3;
  constexpr int kGrabs = 3;
  std::atomic<int> failures{0};
  std::atomic<bool> done{false};
  // Runs on several threads, so it counts failures in an atomic and leaves the one check to the
  // main thread. A failed open skips to the next round, since there is no handle to grab from or
  // close.
  auto camera_loop = [&](const char* device, const char* color_space, Hlong channels) {
    for (int round = 0; round < kRounds; ++round) {
      OpenTuples open("Kestrolane", device, color_space);
      Tuple handle;
      if (open.Open(handle.out()) != H_MSG_TRUE) {
        ++failures;
        continue;
      }
      for (int grab = 0; grab < kGrabs; ++grab) {
        Hobject image = nullptr;
        Tuple count;
        // The operators run left to right and stop at the first failure, so the channel count is
        // read only after T_count_channels has filled its tuple.
        if (T_grab_image(&image, handle) != H_MSG_TRUE ||
            T_count_channels(image, count.out()) != H_MSG_TRUE ||
            F_get_i(&count.get(), 0) != channels || clear_obj(image) != H_MSG_TRUE) {
          ++failures;
        }
      }
      if (T_close_framegrabber(handle) != H_MSG_TRUE) ++failures;
    }
  };
  std::thread gray(camera_loop, "KS-M512", "Gray", 1);
  std::thread colour(camera_loop, "KS-C512", "BGR24", 3);
  std::thread objects([&] {
    while (!done) {
      Hobject empty = nullptr;
      if (gen_empty_obj(&empty) != H_MSG_TRUE || clear_obj(empty) != H_MSG_TRUE) ++failures;
    }
  });
  gray.join();
  colour.join();
  // Set only after both camera threads have ended, so the object thread keeps making and clearing
  // objects through all of their opens, grabs and closes.
  done = true;
  objects.join();
  EXPECT_EQ(failures, 0);
  // By now the two cameras have been opened and closed three times each, and no block the
  // interface allocated may be left from those six sessions.
  KsHostMemoryFigures interface_memory{};
  kshost_interface_memory(&interface_memory);
  EXPECT_EQ(interface_memory.blocks_outstanding, 0);
}

}  // namespace
