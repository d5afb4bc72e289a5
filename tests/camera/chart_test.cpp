// The test chart on delivered frames: colour bars with known values, tick marks at sensor
// coordinates, a ramp through every level, only the frame-number box changing between frames,
// and the frame number read back from the strip whatever the settings.
#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "tests/camera/camera_fixture.h"

namespace kssim_test {
namespace {

// A delivered image, as the host would hold it: planes R, G, B of a colour grab, or one plane.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  // Stays 1 for the planes of a colour grab; a 16-bit gray picture has 2.
  int bytes_per_pixel = 1;
  // Taken from the grab's header, so it is the reference for the number read out of the pixels.
  uint32_t frame_number = 0;
  std::vector<std::vector<uint8_t>> planes;
};

// Tests open a camera with OpenPlaying, change settings on the handle, then call Deliver for a
// Picture. The format passed to Deliver stays set on the handle afterwards.
class ChartTest : public SimCameraTest {
 protected:
  CameraHandle OpenPlaying(int camera) {
    const CameraHandle handle = Open(camera);
    EXPECT_EQ(CameraPlay(handle), 0);
    return handle;
  }

  // One frame processed into the format; colour frames split into top-row-first planes.
  static Picture Deliver(CameraHandle handle, uint32_t format) {
    EXPECT_EQ(CameraSetIspOutFormat(handle, format), 0);
    Grab grab(handle, 1000);
    EXPECT_EQ(grab.status, 0);
    // Processing gets a copy. The delivered size is read from that copy afterwards, while the
    // frame number comes from the grab's own header.
    CameraFrameHeader header = grab.header;
    // Bits to bytes: 8-bit gray gives 1, 16-bit gray 2 and BGR 3, which sizes the output buffer.
    const int bytes = MediaTypeBitsPerPixel(format) / 8;
    std::vector<uint8_t> out(static_cast<size_t>(header.width) * header.height * bytes);
    EXPECT_EQ(CameraImageProcess(handle, grab.raw, out.data(), &header), 0);
    Picture picture;
    picture.width = header.width;
    picture.height = header.height;
    picture.frame_number = grab.header.frame_number;
    // Gray output is already one plane with the top row first, so the buffer is moved over without
    // reordering.
    if (format != kOutputBgr24) {
      picture.bytes_per_pixel = bytes;
      picture.planes.push_back(std::move(out));
      return picture;
    }
    picture.planes.assign(3, std::vector<uint8_t>(out.size() / 3));
    for (int32_t y = 0; y < header.height; ++y) {
      // BGR output has its bottom row first. With a height of 4, picture row 0 is read from buffer
      // row 3 and picture row 3 from buffer row 0.
      const uint8_t* row = &out[static_cast<size_t>(header.height - 1 - y) * header.width * 3];
      for (int32_t x = 0; x < header.width; ++x) {
        for (int c = 0; c < 3; ++c) {
          // Turns B, G, R byte order into planes R, G, B: c = 0 reads byte 2 of the pixel, c = 1
          // byte 1 and c = 2 byte 0.
          picture.planes[static_cast<size_t>(c)][static_cast<size_t>(y) * header.width + x] =
              row[x * 3 + 2 - c];
        }
      }
    }
    return picture;
  }

  // Returns the library's answer: 0 when a strip was read, -1 when there is none, in which case
  // number keeps its old value. The plane index must exist: 0 to 2 for colour, 0 for gray.
  static int ReadNumber(const Picture& picture, size_t plane, uint32_t& number) {
    return KsSimReadFrameNumber(picture.planes[plane].data(), picture.width, picture.height,
                                picture.bytes_per_pixel, &number);
  }
};

TEST_F(ChartTest, ColourBarsHaveTheirValuesAfterDemosaicing) {
  // Built-in colour camera, 1280 pixels across: bar k spans k * 160 to (k + 1) * 160.
  const CameraHandle handle = OpenPlaying(kColorCamera);
  const Picture picture = Deliver(handle, kOutputBgr24);
  struct Bar {
    const char* name;
    uint8_t r, g, b;
  };
  const Bar bars[] = {{"white", 255, 255, 255}, {"yellow", 255, 255, 0},  {"cyan", 0, 255, 255},
                      {"green", 0, 255, 0},     {"magenta", 255, 0, 255}, {"red", 255, 0, 0},
                      {"blue", 0, 0, 255},      {"black", 0, 0, 0}};
  const int32_t y = picture.height / 2 + 30;  // between two rows of crosses
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(bars[k].name);
    // Both samples lie 30 pixels inside the bar's edges, where demosaicing does not mix in the
    // neighbouring bar. For k = 1 the bar spans 160 to 320 and the samples are at 190 and 290.
    for (const int32_t x : {k * 160 + 30, k * 160 + 130}) {
      const size_t at = static_cast<size_t>(y) * picture.width + x;
      EXPECT_EQ(picture.planes[0][at], bars[k].r) << x;
      EXPECT_EQ(picture.planes[1][at], bars[k].g) << x;
      EXPECT_EQ(picture.planes[2][at], bars[k].b) << x;
    }
  }
}

TEST_F(ChartTest, TicksMarkEveryHundredSensorPixelsAndRegionsShowWhereTheyCameFrom) {
  const CameraHandle handle = OpenPlaying(kMonoCamera);
  const Picture full = Deliver(handle, kOutputGray8);
  // Along the top edge: a white tick on the dark background at every multiple of 100.
  const uint8_t background = full.planes[0][static_cast<size_t>(2) * full.width + 250];
  // Row 2 is close enough to the edge to cut through the ticks. Halfway between two ticks, at 250,
  // 350 and so on, the background must be back, so a solid white edge would fail.
  for (int32_t x = 200; x < full.width; x += 100) {
    EXPECT_EQ(full.planes[0][static_cast<size_t>(2) * full.width + x], 255) << x;
    EXPECT_EQ(full.planes[0][static_cast<size_t>(2) * full.width + x + 50], background) << x;
  }
  // A region away from the frame-number box is the same pixels at its offset.
  CameraResolution region = CustomRegion(300, 400, 640, 480);
  ASSERT_EQ(CameraSetImageResolution(handle, &region), 0);
  const Picture cut = Deliver(handle, kOutputGray8);
  ASSERT_EQ(cut.width, 640);
  for (int32_t y = 0; y < cut.height; ++y) {
    for (int32_t x = 0; x < cut.width; ++x) {
      // The region's pixel (0, 0) is sensor pixel (300, 400) and its last one, (639, 479), is
      // (939, 879). The two pictures are different frames, so this holds just for pixels that do
      // not change with the frame number.
      ASSERT_EQ(cut.planes[0][static_cast<size_t>(y) * cut.width + x],
                full.planes[0][static_cast<size_t>(y + 400) * full.width + x + 300])
          << x << "," << y;
    }
  }
}

TEST_F(ChartTest, TheRampReachesEveryLevelOfTheSensor) {
  // 8-bit colour camera and 12-bit monochrome camera, read raw.
  for (const int camera : {kColorCamera, kMonoCamera}) {
    SCOPED_TRACE(camera);
    const CameraHandle handle = OpenPlaying(camera);
    Grab grab(handle, 1000);
    ASSERT_EQ(grab.status, 0);
    const int32_t bits = MediaTypeBitsPerPixel(grab.header.media_type);
    // A set drops repeated samples, so its size is the number of distinct levels seen in the
    // frame.
    std::set<uint32_t> levels;
    const size_t samples = static_cast<size_t>(grab.header.width) * grab.header.height;
    for (size_t i = 0; i < samples; ++i) {
      // Sensors deeper than 8 bits store a sample in two bytes, low byte first: bytes 0x34, 0x02
      // make 0x234. An 8-bit sensor has one byte per sample.
      levels.insert(bits > 8 ? static_cast<uint32_t>(grab.raw[2 * i] | grab.raw[2 * i + 1] << 8)
                             : grab.raw[i]);
    }
    // 256 levels for the 8-bit camera and 4096 for the 12-bit one; a single missing level fails.
    EXPECT_EQ(levels.size(), size_t{1} << bits);
    CameraUnInit(handle);
  }
}

TEST_F(ChartTest, OnlyTheFrameNumberBoxChangesFromFrameToFrame) {
  const CameraHandle handle = OpenPlaying(kColorCamera);
  int32_t bx = 0, by = 0, bw = 0, bh = 0;
  // The box comes in sensor coordinates. They can be compared directly with picture coordinates
  // here because the camera delivers its default view, with no region, mirror or rotation set.
  ASSERT_EQ(KsSimFrameNumberBox(kColorCamera, &bx, &by, &bw, &bh), 0);
  const Picture first = Deliver(handle, kOutputGray8);
  const Picture second = Deliver(handle, kOutputGray8);
  // Two deliveries of one frame would be identical and prove nothing, so the numbers must differ
  // first.
  ASSERT_NE(first.frame_number, second.frame_number);
  size_t inside = 0;
  for (int32_t y = 0; y < first.height; ++y) {
    for (int32_t x = 0; x < first.width; ++x) {
      const size_t at = static_cast<size_t>(y) * first.width + x;
      if (first.planes[0][at] == second.planes[0][at]) continue;
      // The box is half open: a box at 100 with width 50 covers x from 100 to 149.
      ASSERT_TRUE(x >= bx && x < bx + bw && y >= by && y < by + bh) << x << "," << y;
      ++inside;
    }
  }
  // Without this the test would also pass if the number were never drawn at all.
  EXPECT_GT(inside, 0u);
}

TEST_F(ChartTest, ExpectedImagesMatchTheDeliveredChart) {
  const CameraHandle handle = OpenPlaying(kColorCamera);
  // Region, binning, rotation, channel gains and exposure are all set together, so the expected
  // image must apply the same steps in the same order as the delivery to match byte for byte.
  CameraResolution region = CustomRegion(64, 32, 1000, 900, Binning::kAverage);
  ASSERT_EQ(CameraSetImageResolution(handle, &region), 0);
  ASSERT_EQ(CameraSetRotate(handle, 3), 0);
  ASSERT_EQ(CameraSetGain(handle, 150, 100, 60), 0);
  ASSERT_EQ(CameraSetExposureTime(handle, 70000), 0);
  for (const uint32_t format : {kOutputBgr24, kOutputGray8, kOutputGray16}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(CameraSetIspOutFormat(handle, format), 0);
    Grab grab(handle, 1000);
    ASSERT_EQ(grab.status, 0);
    CameraFrameHeader header = grab.header;
    const size_t bytes = static_cast<size_t>(header.width) * header.height *
                         static_cast<size_t>(MediaTypeBitsPerPixel(format) / 8);
    std::vector<uint8_t> out(bytes);
    ASSERT_EQ(CameraImageProcess(handle, grab.raw, out.data(), &header), 0);
    std::vector<uint8_t> expected(bytes);
    int32_t w = 0, h = 0;
    // Asks by camera index and not by handle, and passes the number of the frame just grabbed,
    // because the strip inside the image depends on it.
    ASSERT_EQ(KsSimExpectedImage(kColorCamera, grab.header.frame_number, format, expected.data(),
                                 static_cast<int>(bytes), &w, &h),
              0);
    EXPECT_EQ(w, header.width);
    EXPECT_EQ(h, header.height);
    // Compares with == inside EXPECT_TRUE so that a mismatch does not print two whole images.
    EXPECT_TRUE(expected == out);
  }
  // An unknown format is refused; the null outputs are not needed for that answer.
  EXPECT_EQ(KsSimExpectedImage(kColorCamera, 1, 0x1234, nullptr, 0, nullptr, nullptr), -1);
}

TEST_F(ChartTest, TheFrameNumberReadsBackUnderEverySetting) {
  struct Case {
    const char* what;
    int camera;
    uint32_t format;
    // Runs once the camera is playing and before the first delivery, so both frames of a case are
    // taken with the setting in place.
    std::function<void(CameraHandle)> set;
  };
  const Case cases[] = {
      {"colour defaults", kColorCamera, kOutputBgr24, [](CameraHandle) {}},
      {"gray 8-bit", kColorCamera, kOutputGray8, [](CameraHandle) {}},
      {"12-bit mono, 16-bit gray", kMonoCamera, kOutputGray16, [](CameraHandle) {}},
      {"horizontal mirror", kMonoCamera, kOutputGray8,
       [](CameraHandle h) { CameraSetMirror(h, 0, 1); }},
      {"vertical mirror", kColorCamera, kOutputBgr24,
       [](CameraHandle h) { CameraSetMirror(h, 1, 1); }},
      {"90", kMonoCamera, kOutputGray8, [](CameraHandle h) { CameraSetRotate(h, 1); }},
      {"180", kColorCamera, kOutputBgr24, [](CameraHandle h) { CameraSetRotate(h, 2); }},
      {"270 and mirrored", kMonoCamera, kOutputGray16,
       [](CameraHandle h) {
         CameraSetRotate(h, 3);
         CameraSetMirror(h, 0, 1);
       }},
      {"binned by sum", kColorCamera, kOutputBgr24,
       [](CameraHandle h) {
         CameraResolution r{};
         r.preset_index = 1;
         CameraSetImageResolution(h, &r);
       }},
      {"binned by average, turned", kMonoCamera, kOutputGray8,
       [](CameraHandle h) {
         CameraResolution r{};
         r.preset_index = 2;
         CameraSetImageResolution(h, &r);
         CameraSetRotate(h, 1);
       }},
      {"monochrome", kColorCamera, kOutputBgr24, [](CameraHandle h) { CameraSetMonochrome(h, 1); }},
      {"negative", kMonoCamera, kOutputGray8, [](CameraHandle h) { CameraSetInverse(h, 1); }},
      {"dark and tinted", kColorCamera, kOutputBgr24,
       [](CameraHandle h) {
         // Lowers the exposure and gives the channels unequal gains, so the strip has a different
         // contrast in each plane and must still be readable in all three.
         CameraSetExposureTime(h, 20000);
         CameraSetGain(h, 300, 100, 40);
       }},
      {"a region around the box", kColorCamera, kOutputGray8,
       [](CameraHandle h) {
         // Covers x from 150 to 949 and y from 4 to 123, so the strip sits at another place in the
         // picture than in a full frame.
         CameraResolution r = CustomRegion(150, 4, 800, 120);
         CameraSetImageResolution(h, &r);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closes the previous case's camera and drops its settings; a mirror or rotation would
    // otherwise carry over into the next case.
    KsSimReset();
    const CameraHandle handle = OpenPlaying(c.camera);
    c.set(handle);
    // The second frame has a new number, so a reader that returned a fixed or stale value would
    // fail.
    for (int frame = 0; frame < 2; ++frame) {
      const Picture picture = Deliver(handle, c.format);
      // A colour picture is read three times, once per plane, since a host may hold the planes
      // separately.
      for (size_t plane = 0; plane < picture.planes.size(); ++plane) {
        uint32_t number = 0;
        ASSERT_EQ(ReadNumber(picture, plane, number), 0) << "plane " << plane;
        EXPECT_EQ(number, picture.frame_number) << "plane " << plane;
      }
    }
  }
}

TEST_F(ChartTest, ImagesWithoutAStripAnswerMinusOne) {
  // A sentinel value: the failing reads below must leave it at 7.
  uint32_t number = 7;
  const uint8_t pixel = 0;
  EXPECT_EQ(KsSimReadFrameNumber(nullptr, 10, 10, 1, &number), -1);
  EXPECT_EQ(KsSimReadFrameNumber(&pixel, 1, 1, 1, nullptr), -1);
  EXPECT_EQ(KsSimReadFrameNumber(&pixel, 0, 0, 1, &number), -1);
  EXPECT_EQ(KsSimReadFrameNumber(&pixel, -5, 1, 1, &number), -1);
  // Pixels of 1 or 2 bytes are what the reader takes. Interleaved BGR has to be split into planes
  // first, as Deliver does.
  EXPECT_EQ(KsSimReadFrameNumber(&pixel, 1, 1, 3, &number), -1);
  // The fixed seed gives the same noise on every run, so the outcome cannot vary.
  std::mt19937 random(17);
  std::vector<uint8_t> noise(640 * 480);
  for (uint8_t& v : noise) v = static_cast<uint8_t>(random());
  EXPECT_EQ(KsSimReadFrameNumber(noise.data(), 640, 480, 1, &number), -1);
  EXPECT_EQ(number, 7u);

  // A region that leaves the box out, and the ramp scene, carry no strip.
  const CameraHandle handle = OpenPlaying(kColorCamera);
  // Full width, rows 400 to 799: the box lies above this region, so the cut picture holds no part
  // of it.
  CameraResolution region = CustomRegion(0, 400, 1280, 400);
  ASSERT_EQ(CameraSetImageResolution(handle, &region), 0);
  const Picture cut = Deliver(handle, kOutputGray8);
  EXPECT_EQ(ReadNumber(cut, 0, number), -1);
  ASSERT_EQ(KsSimConfigure(R"([{"scene": "ramp"}])"), 0);
  const Picture ramp = Deliver(OpenPlaying(0), kOutputGray8);
  EXPECT_EQ(ReadNumber(ramp, 0, number), -1);
  // The camera configured with the ramp scene has no box to report, so the query fails instead of
  // answering an empty rectangle.
  EXPECT_EQ(KsSimFrameNumberBox(0, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST_F(ChartTest, EverySensorSizeRendersAndSmallOnesHaveNoStrip) {
  struct Case {
    int32_t width, height;
    bool strip;
  };
  // Both dimensions count: 4000 x 60 is wide enough but too low for a strip, while 727 x 200 has
  // one. The smallest sizes check that drawing copes with a frame of a few pixels.
  const Case cases[] = {{1, 1, false},    {2, 2, false},    {7, 3, false},     {365, 100, false},
                        {640, 480, true}, {727, 200, true}, {4000, 60, false}, {2448, 2048, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // Names one full-frame preset because the default presets include binned ones, which would
    // leave a sensor one pixel high with an empty frame and make the configuration invalid.
    const std::string json = "[{\"width\": " + std::to_string(c.width) +
                             ", \"height\": " + std::to_string(c.height) +
                             ", \"presets\": [{\"description\": \"full\"}]}]";
    ASSERT_EQ(KsSimConfigure(json.c_str()), 0);
    const Picture picture = Deliver(OpenPlaying(0), kOutputGray8);
    EXPECT_EQ(picture.width, c.width);
    uint32_t number = 0;
    // Sizes without a strip must answer -1, not some number misread from the chart.
    EXPECT_EQ(ReadNumber(picture, 0, number), c.strip ? 0 : -1);
    if (c.strip) {
      EXPECT_EQ(number, picture.frame_number);
    }
  }
}

}  // namespace
}  // namespace kssim_test
