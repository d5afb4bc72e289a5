// The chart's frame number read back from the host images a grab delivers through the real
// module: every colour plane, 8-bit and 16-bit gray, and after a rotation and a mirror.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/integration/grab_fixture.h"

namespace {

// Grabs from two simulated cameras and lets the simulator decode the frame number from the
// delivered pixels, to compare it with the last frame that camera handed out. SetUp puts the chart
// cameras in place before a test opens one. Grab fills images_ and count_, which
// ExpectFrameNumberIn then reads, so the check must follow a grab on the same camera.
constexpr int kColour = 0;
constexpr int kMono = 1;
// The order of the entries gives the indices above. The sides differ, so a quarter turn shows in
// the image width.
constexpr const char* kChartCameras = R"({"cameras": [
  {"name": "Chart-C", "port": "USB3", "serial": "CC", "color": true, "width": 800,
   "height": 600, "frame_rate": 0},
  {"name": "Chart-M", "port": "USB3", "serial": "CM", "color": false, "width": 800,
   "height": 600, "sensor_bits": 12, "media_bits": [8, 12], "frame_rate": 0}
]})";

class GrabChartTest : public kstest::grab::GrabTest {
 protected:
  void SetUp() override {
    GrabTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is checked here.
    if (HasFatalFailure()) return;
    ConfigureCameras(kChartCameras);
  }

  FGInstance* OpenChart(int camera, int32_t bits = 8) {
    kstest::OpenArgs args;
    args.device = camera == kColour ? "Chart-C" : "Chart-M";
    args.color_space = camera == kColour ? "BGR24" : "Gray";
    args.bits_per_channel = bits;
    FGInstance* instance = nullptr;
    EXPECT_EQ(Open(args, &instance), H_MSG_OK);
    return instance;
  }

  // Every delivered image reads the number of the frame the camera handed out.
  void ExpectFrameNumberIn(int camera) {
    // Without this, a grab that delivered nothing would skip the loop and pass.
    ASSERT_GE(count_, 1);
    for (int i = 0; i < count_; ++i) {
      SCOPED_TRACE(i);
      const Himage& image = images_[i];
      const int bytes = image.kind == UINT2_IMAGE ? 2 : 1;
      uint32_t number = 0;
      // The kind decides which pixel member is read; the cast gives both branches a common pointer
      // type.
      const void* pixels = bytes == 2 ? static_cast<const void*>(image.pixel.u.p) : image.pixel.b;
      ASSERT_EQ(KsSimReadFrameNumber(pixels, image.width, image.height, bytes, &number), 0);
      EXPECT_EQ(number, KsSimLastFrameNumber(camera));
    }
  }

  Herror SetText(FGInstance* instance, const char* name, const char* text) {
    Hcpar value{};
    value.par.s = const_cast<char*>(text);
    value.type = STRING_PAR;
    // A local copy gives SetParam a writable name buffer.
    std::string param = name;
    return record().SetParam(proc_id(), instance, param.data(), &value, 1);
  }
};

TEST_F(GrabChartTest, EveryDeliveredImageReadsItsFrameNumber) {
  FGInstance* colour = OpenChart(kColour);
  for (int grab = 0; grab < 3; ++grab) {
    ASSERT_EQ(Grab(colour), H_MSG_OK);
    ASSERT_EQ(count_, 3);
    ExpectFrameNumberIn(kColour);
  }
  ASSERT_EQ(SetText(colour, "rotate", "90"), H_MSG_OK);
  ASSERT_EQ(SetText(colour, "horizontal_mirror_enable", "enable"), H_MSG_OK);
  ASSERT_EQ(Grab(colour), H_MSG_OK);
  // 800 by 600 turned by 90 degrees is 600 wide, which proves the rotation took effect.
  EXPECT_EQ(images_[0].width, 600);
  ExpectFrameNumberIn(kColour);

  for (const int32_t bits : {8, 12}) {
    SCOPED_TRACE(bits);
    FGInstance* mono = OpenChart(kMono, bits);
    ASSERT_EQ(Grab(mono), H_MSG_OK);
    ASSERT_EQ(count_, 1);
    EXPECT_EQ(images_[0].kind, bits > 8 ? UINT2_IMAGE : BYTE_IMAGE);
    ExpectFrameNumberIn(kMono);
    // Closed in each round, so the next one can open the same camera with other bits.
    ASSERT_EQ(Close(mono), H_MSG_OK);
  }
}

}  // namespace
