// The images a grab delivers through the real module: 8-bit gray without 255, 16-bit gray over
// the full range, colour as upright red, green and blue planes, and the frame size after a change
// of resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/integration/grab_fixture.h"

namespace {

using kstest::grab::kColourCamera;
using kstest::grab::kGrayCamera;
using kstest::grab::kSensorHeight;
using kstest::grab::kSensorWidth;

class GrabImageTest : public kstest::grab::GrabTest {
 protected:
  static size_t Pixels(const Himage& image) {
    return static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  }

  // Colour planes with distinct white-balance gains, so that a swapped plane shows.
  static constexpr int kRedGain = 100;
  static constexpr int kGreenGain = 50;
  static constexpr int kBlueGain = 25;

  // Checks images_[0..2] against the camera's last frame: the neutral scene the simulator renders
  // at unity gains, scaled by each plane's gain, top row of the picture first.
  void ExpectColourPlanes(CameraHandle h) {
    ASSERT_EQ(CameraSetGain(h, 100, 100, 100), 0);
    const std::vector<uint8_t> neutral = ExpectedGray8(kColourCamera);
    ASSERT_EQ(CameraSetGain(h, kRedGain, kGreenGain, kBlueGain), 0);
    const int gains[3] = {kRedGain, kGreenGain, kBlueGain};
    for (int plane = 0; plane < 3; ++plane) {
      SCOPED_TRACE(plane);
      const Himage& image = images_[plane];
      EXPECT_EQ(image.kind, BYTE_IMAGE);
      ASSERT_EQ(Pixels(image), neutral.size());
      int mismatches = 0;
      for (size_t i = 0; i < neutral.size(); ++i) {
        const auto expected = static_cast<uint8_t>(std::min(255, neutral[i] * gains[plane] / 100));
        if (image.pixel.b[i] != expected && ++mismatches <= 3) {
          ADD_FAILURE() << "pixel " << i % image.width << ", " << i / image.width << ": "
                        << int{image.pixel.b[i]} << " instead of " << int{expected};
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
    EXPECT_NE(std::find(images_[0].pixel.b, images_[0].pixel.b + Pixels(images_[0]), 255),
              images_[0].pixel.b + Pixels(images_[0]))
        << "colour planes keep 255";
  }
};

// 8-bit gray equals the simulator's frame except that 255 is delivered as 254, on a monochrome
// camera and on a colour camera opened as gray.
TEST_F(GrabImageTest, Gray8EqualsTheRenderedFrameWith255DeliveredAs254) {
  for (const int camera : {kGrayCamera, kColourCamera}) {
    SCOPED_TRACE(camera);
    kstest::OpenArgs args;
    args.device = camera == kGrayCamera ? kstest::grab::kGrayName : kstest::grab::kColourName;
    FGInstance* instance = nullptr;
    ASSERT_EQ(Open(args, &instance), H_MSG_OK);
    ASSERT_EQ(Grab(instance), H_MSG_OK);

    const std::vector<uint8_t> rendered = ExpectedGray8(camera);
    ASSERT_NE(std::count(rendered.begin(), rendered.end(), 255), 0) << "the frame must hold 255";
    ASSERT_EQ(count_, 1);
    const Himage& image = images_[0];
    EXPECT_EQ(image.kind, BYTE_IMAGE);
    EXPECT_EQ(image.width, kSensorWidth);
    EXPECT_EQ(image.height, kSensorHeight);
    ASSERT_EQ(Pixels(image), rendered.size());
    std::vector<uint8_t> expected = rendered;
    std::replace(expected.begin(), expected.end(), uint8_t{255}, uint8_t{254});
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.pixel.b));
    EXPECT_EQ(std::count(image.pixel.b, image.pixel.b + Pixels(image), 255), 0);
    ASSERT_EQ(Close(instance), H_MSG_OK);
  }
}

// 2-byte gray holds 16 significant bits over the full range whatever the bits per channel from
// 9 to 16, whether open chose them or the parameter set them later.
struct WideCase {
  int32_t open_bits;
  int32_t set_bits;  // 0: as opened
};
void PrintTo(const WideCase& c, std::ostream* out) {
  *out << "opened at " << c.open_bits << " bits, set to " << c.set_bits;
}

class GrabGray16Test : public GrabImageTest, public testing::WithParamInterface<WideCase> {};

TEST_P(GrabGray16Test, SixteenSignificantBitsOverTheFullRange) {
  FGInstance* instance = OpenOn(kGrayCamera, GetParam().open_bits);
  if (GetParam().set_bits != 0) {
    Hcpar value{};
    value.par.l = GetParam().set_bits;
    value.type = LONG_PAR;
    char name[] = "bits_per_channel";
    ASSERT_EQ(record().SetParam(proc_id(), instance, name, &value, 1), H_MSG_OK);
  }
  ASSERT_EQ(Grab(instance), H_MSG_OK);
  ASSERT_EQ(count_, 1);
  const Himage& image = images_[0];
  EXPECT_EQ(image.kind, UINT2_IMAGE);
  EXPECT_EQ(image.pixel.u.num_bits, 16) << "written over the host's pattern";
  const std::vector<uint8_t> top_bytes = ExpectedGray8(kGrayCamera);
  ASSERT_EQ(Pixels(image), top_bytes.size());

  const uint16_t* pixels = image.pixel.u.p;
  EXPECT_EQ(*std::min_element(pixels, pixels + Pixels(image)), 0);
  EXPECT_EQ(*std::max_element(pixels, pixels + Pixels(image)), 65535);
  int mismatches = 0;
  for (size_t i = 0; i < top_bytes.size(); ++i) {
    if ((pixels[i] >> 8) != top_bytes[i] && ++mismatches <= 3) {
      ADD_FAILURE() << "pixel " << i << ": " << pixels[i] << ", top byte should be "
                    << int{top_bytes[i]};
    }
  }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, GrabGray16Test,
                         testing::Values(WideCase{10, 0}, WideCase{12, 0}, WideCase{12, 14},
                                         WideCase{8, 16}),
                         [](const testing::TestParamInfo<WideCase>& info) {
                           return "open" + std::to_string(info.param.open_bits) + "_set" +
                                  std::to_string(info.param.set_bits);
                         });

// Colour: three byte planes red, green, blue, upright, equal to the simulator's frame.
TEST_F(GrabImageTest, ColourGivesUprightRedGreenBluePlanes) {
  FGInstance* instance = OpenOn(kColourCamera);
  const CameraHandle h = HandleOf(instance);
  ASSERT_EQ(CameraSetGain(h, kRedGain, kGreenGain, kBlueGain), 0);
  ASSERT_EQ(Grab(instance), H_MSG_OK);
  EXPECT_EQ(count_, 3);
  EXPECT_EQ(kshost::ImagesCreated(), 3);
  ExpectColourPlanes(h);
}

// A stored channel count of 4 is taken as 3: three images, and the record holds 3.
TEST_F(GrabImageTest, ChannelCountFourYieldsThreePlanesAndIsWrittenBackAsThree) {
  FGInstance* instance = OpenOn(kColourCamera);
  const CameraHandle h = HandleOf(instance);
  ASSERT_EQ(CameraSetGain(h, kRedGain, kGreenGain, kBlueGain), 0);
  instance->num_channels = 4;
  ASSERT_EQ(Grab(instance), H_MSG_OK);
  EXPECT_EQ(count_, 3);
  EXPECT_EQ(instance->num_channels, 3);
  EXPECT_EQ(kshost::ImagesCreated(), 3);
  ExpectColourPlanes(h);
}

// After each change of resolution the next grab reports the new size and creates images of it.
TEST_F(GrabImageTest, NextGrabAfterAResolutionChangeHasTheNewSize) {
  struct Region {
    const char* what;
    int32_t preset;  // kCustomResolutionIndex: the custom region below
    int32_t offset_x, offset_y, width, height;
  };
  const Region regions[] = {
      {"2x2 binning by sum", 1, 0, 0, 0, 0},
      {"full sensor again", 0, 0, 0, 0, 0},
      {"centred half", 3, 0, 0, 0, 0},
      {"custom region", kCustomResolutionIndex, 10, 2, 100, 6},
      {"2x2 binning by average", 2, 0, 0, 0, 0},
  };
  for (const int camera : {kGrayCamera, kColourCamera}) {
    SCOPED_TRACE(camera);
    FGInstance* instance = OpenOn(camera);
    const CameraHandle h = HandleOf(instance);
    const int32_t images = camera == kColourCamera ? 3 : 1;
    for (const Region& r : regions) {
      SCOPED_TRACE(r.what);
      CameraResolution request{};
      request.preset_index = r.preset;
      request.offset_x = r.offset_x;
      request.offset_y = r.offset_y;
      request.fov_width = r.width;
      request.fov_height = r.height;
      ASSERT_EQ(CameraSetImageResolution(h, &request), 0);
      ASSERT_EQ(Grab(instance), H_MSG_OK);

      int32_t width = 0;
      int32_t height = 0;
      KsSimExpectedGray8(camera, KsSimLastFrameNumber(camera), nullptr, 0, &width, &height);
      ASSERT_GT(width, 0);
      EXPECT_EQ(instance->image_width, width);
      EXPECT_EQ(instance->image_height, height);
      ASSERT_EQ(count_, images);
      for (int32_t j = 0; j < images; ++j) {
        EXPECT_EQ(images_[j].width, width) << "image " << j;
        EXPECT_EQ(images_[j].height, height) << "image " << j;
      }
      if (camera == kGrayCamera) {
        std::vector<uint8_t> expected = ExpectedGray8(camera);
        std::replace(expected.begin(), expected.end(), uint8_t{255}, uint8_t{254});
        ASSERT_EQ(Pixels(images_[0]), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), images_[0].pixel.b));
      }
      kshost::ReleaseImages();
    }
    ASSERT_EQ(Close(instance), H_MSG_OK);
  }
}

}  // namespace
