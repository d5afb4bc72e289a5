// Image processing: the three output formats, orientation, colour settings, region and binning,
// checked on the built-in cameras showing the ramp scene, whose every pixel is known.
#include <algorithm>
#include <cstring>
#include <functional>

#include "sim/camera/ramp_scene.h"
#include "tests/camera/camera_fixture.h"

namespace kssim_test {
namespace {

// The value itself carries no meaning. GrabAndProcess fills its output buffer with it and
// afterwards expects to find it unchanged past the last pixel, so a write beyond the picture shows
// up unless it happens to store this same byte.
constexpr uint8_t kGuard = 0xC3;

// The built-in colour and monochrome cameras, showing the ramp.
constexpr const char* kRampCameras = R"([{"scene": "ramp"}, {"color": false, "scene": "ramp"}])";

using kssim::RampLevel;

// Each test opens a camera through OpenPlaying, changes settings on the handle, then calls
// GrabAndProcess and compares the output with RampLevel at the frame number in the returned
// header. Expected values must use that number, because the ramp moves by one level per frame.
// Loops that leave their handle open call UseRampCameras again before the next case, while the
// others close the handle with CameraUnInit.
class ImageProcessTest : public SimCameraTest {
 protected:
  void SetUp() override {
    SimCameraTest::SetUp();
    UseRampCameras();
  }
  // ASSERT_EQ returns only from this helper, so when a test body calls it and the configuration
  // fails, the failure is recorded but the test carries on.
  static void UseRampCameras() { ASSERT_EQ(KsSimConfigure(kRampCameras), 0); }

  // Opens a camera, plays it on demand, and grabs one frame.
  CameraHandle OpenPlaying(int camera) {
    // This helper returns a value, so it can't use the ASSERT macros, which need a void function.
    // A failed play is recorded and the handle is still returned. The trigger mode is left alone
    // here; GrabAndProcess sets it.
    const CameraHandle handle = Open(camera);
    EXPECT_EQ(CameraPlay(handle), 0);
    return handle;
  }

  // Processes a fresh frame into the given format; the buffer carries guard bytes past the end
  // of the largest possible output.
  std::vector<uint8_t> GrabAndProcess(CameraHandle handle, uint32_t format,
                                      CameraFrameHeader& header, size_t* written = nullptr) {
    // The trigger is fired only after the format and the software trigger mode are set, and the
    // grab follows the trigger. Settings that a test made on the handle before this call are
    // therefore in place when the frame is requested.
    EXPECT_EQ(CameraSetIspOutFormat(handle, format), 0);
    EXPECT_EQ(CameraSetTriggerMode(handle, kTriggerSoftware), 0);
    EXPECT_EQ(CameraSoftTrigger(handle), 0);
    Grab grab(handle, 1000);
    EXPECT_EQ(grab.status, 0);
    header = grab.header;
    // The size comes from the grabbed header: 1440 x 1080 takes 1,555,200 bytes as 8-bit gray,
    // twice that as 16-bit gray and three times as BGR. A quarter turn swaps width and height but
    // keeps their product, so the size holds for turned pictures too. Casting the width first
    // makes the whole product a size_t.
    const size_t bytes = static_cast<size_t>(header.width) * header.height *
                         static_cast<size_t>(MediaTypeBitsPerPixel(format) / 8);
    std::vector<uint8_t> out(bytes + 64, kGuard);
    EXPECT_EQ(CameraImageProcess(handle, grab.raw, out.data(), &header), 0);
    // The 64 bytes after the picture must still hold the guard value; they are cut off below, so
    // callers get exactly the pixels and can compare sizes directly.
    for (size_t i = bytes; i < out.size(); ++i) EXPECT_EQ(out[i], kGuard) << "written past " << i;
    if (written != nullptr) *written = bytes;
    out.resize(bytes);
    return out;
  }
};

// The ramp the pixel checks below read their levels from, as documented: one level per 2 x 2
// cell along the diagonal, one more per frame, modulo 256.
TEST(RampScene, LevelsFollowTheDocumentedDiagonal) {
  // The level is (x / 2 + y / 2 + frame) modulo 256 with whole-number division. For x 3, y 5,
  // frame 1 that is 1 + 2 + 1 = 4. In the last case, 2 + 2 plus the highest 32-bit frame number
  // wraps to 3, which agrees with counting modulo 256 because 256 divides 2^32.
  struct Case {
    int32_t x;
    int32_t y;
    uint32_t frame;
    int level;
  };
  const Case cases[] = {{0, 0, 0, 0},   {1, 1, 0, 0},   {2, 0, 0, 1},
                        {0, 3, 0, 1},   {3, 5, 1, 4},   {511, 1, 0, 255},
                        {512, 0, 0, 0}, {0, 0, 256, 0}, {4, 4, 0xFFFFFFFFu, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(RampLevel(c.x, c.y, c.frame), c.level) << c.x << ", " << c.y << ", frame " << c.frame;
  }
}

// The colour camera gives the plain level as well: at default gains its three channels are equal,
// and the gray weights 77, 150 and 29 add up to 256, so weighting and shifting by 8 returns the
// same value.
TEST_F(ImageProcessTest, Gray8IsTheLevelAtEveryPixelAndIncludes255) {
  for (const int camera : {kColorCamera, kMonoCamera}) {
    SCOPED_TRACE(camera);
    const CameraHandle handle = OpenPlaying(camera);
    CameraFrameHeader header{};
    const auto out = GrabAndProcess(handle, kOutputGray8, header);
    const uint32_t n = header.frame_number;
    // The flag ends both loops at the first wrong pixel, so a broken picture reports one position
    // instead of a failure for every pixel.
    bool mismatch = false;
    for (int y = 0; y < header.height && !mismatch; ++y) {
      for (int x = 0; x < header.width && !mismatch; ++x) {
        mismatch = out[static_cast<size_t>(y) * header.width + x] != RampLevel(x, y, n);
        EXPECT_FALSE(mismatch) << "at " << x << "," << y;
      }
    }
    // Both ends of the range must occur in the picture, so the comparison above has covered black
    // and full white and not just the middle levels.
    EXPECT_NE(std::find(out.begin(), out.end(), 255), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), 0), out.end());
    CameraUnInit(handle);
  }
}

// Compares two routes to the same picture: CameraImageProcess on a grabbed frame, and
// KsSimExpectedGray8 asked for that frame's number. The second takes no settings as arguments, so
// it has to follow what was set on the open camera.
TEST_F(ImageProcessTest, ExpectedGray8MatchesTheProcessedFrameUnderEverySetting) {
  struct Case {
    const char* what;
    int camera;
    // Runs after the camera is open and playing but before the frame is triggered, so the frame is
    // made under these settings.
    std::function<void(CameraHandle)> set;
  };
  const Case cases[] = {
      {"defaults", kColorCamera, [](CameraHandle) {}},
      {"mirror and rotate", kMonoCamera,
       [](CameraHandle h) {
         CameraSetMirror(h, 0, 1);
         CameraSetRotate(h, 1);
       }},
      {"negative, gains", kColorCamera,
       [](CameraHandle h) {
         CameraSetInverse(h, 1);
         CameraSetGain(h, 150, 80, 40);
       }},
      {"binned region, exposure", kMonoCamera,
       [](CameraHandle h) {
         CameraResolution r = CustomRegion(10, 6, 300, 200, Binning::kSum);
         CameraSetImageResolution(h, &r);
         CameraSetExposureTime(h, 150000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseRampCameras();
    const CameraHandle handle = OpenPlaying(c.camera);
    c.set(handle);
    CameraFrameHeader header{};
    const auto out = GrabAndProcess(handle, kOutputGray8, header);
    // One byte more than needed, so the call is also tried with a capacity that is larger than the
    // picture. The extra byte is dropped before the comparison, since vectors of different length
    // never compare equal.
    std::vector<uint8_t> expected(out.size() + 1);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_EQ(KsSimExpectedGray8(c.camera, header.frame_number, expected.data(),
                                 static_cast<int>(expected.size()), &width, &height),
              0);
    EXPECT_EQ(width, header.width);
    EXPECT_EQ(height, header.height);
    expected.resize(out.size());
    EXPECT_TRUE(expected == out);
    // A capacity of 10 bytes is too small for any of these pictures (the smallest, the binned
    // region, is 150 x 100), and the call must answer -1.
    EXPECT_EQ(KsSimExpectedGray8(c.camera, 1, expected.data(), 10, &width, &height), -1);
  }
}

TEST_F(ImageProcessTest, Gray16UsesTheFullRange) {
  const CameraHandle handle = OpenPlaying(kMonoCamera);  // 12-bit sensor
  CameraFrameHeader header{};
  const auto out = GrabAndProcess(handle, kOutputGray16, header);
  ASSERT_EQ(out.size(), static_cast<size_t>(header.width) * header.height * 2);
  // Samples are stored low byte first, two bytes each, with no padding between rows.
  auto at = [&](int x, int y) {
    const size_t i = 2 * (static_cast<size_t>(y) * header.width + x);
    return static_cast<uint16_t>(out[i] | out[i + 1] << 8);
  };
  uint16_t highest = 0;
  for (int y = 0; y < header.height; y += 7) {
    for (int x = 0; x < header.width; ++x) {
      const uint32_t level = RampLevel(x, y, header.frame_number);
      // An 8-bit level becomes 12 bits by repeating its top bits at the bottom, and 12 become 16
      // the same way: 0x80 gives 0x808 and then 0x8088, and 0xFF gives 0xFFF and then 0xFFFF. A
      // plain shift would stop at 0xFFF0 and never reach full white.
      const uint32_t v12 = level << 4 | level >> 4;
      ASSERT_EQ(at(x, y), static_cast<uint16_t>(v12 << 4 | v12 >> 8)) << x << "," << y;
      highest = std::max(highest, at(x, y));
    }
  }
  // A row of 1440 pixels crosses 720 cells, more than the 256 levels, so level 255 is met in every
  // row whatever the frame number.
  EXPECT_EQ(highest, 0xFFFF);
}

// Every depth from 9 to 16 bits widens to the full 16 bits, to the last pixel of a row.
TEST_F(ImageProcessTest, Gray16WidensEveryDepth) {
  for (const int bits : {9, 10, 12, 16}) {
    SCOPED_TRACE(bits);
    const std::string json = R"([{"scene": "ramp", "color": false, "width": 37, "height": 3,
        "presets": [{"description": "all"}], "sensor_bits": )" +
                             std::to_string(bits) + "}]";
    ASSERT_EQ(KsSimConfigure(json.c_str()), 0);
    const CameraHandle handle = OpenPlaying(0);
    CameraFrameHeader header{};
    const auto out = GrabAndProcess(handle, kOutputGray16, header);
    for (int y = 0; y < header.height; ++y) {
      for (int x = 0; x < header.width; ++x) {
        const uint32_t level = RampLevel(x, y, header.frame_number);
        // The level fills the sensor's depth by repeating its top bits. At 10 bits, level 0x80
        // becomes 0x200 | 0x2 = 0x202; at 16 bits the level simply appears in both bytes.
        const uint32_t sample = (level << (bits - 8)) | (level >> (16 - bits));
        uint32_t wide = sample << (16 - bits);
        // The sample now sits at the top of the 16 bits, and its leading bits are copied into the
        // gap below. For the 10-bit sample 0x202 the shift gives 0x8080 and the copy makes it
        // 0x80A0. Depths 9, 10 and 12 need one pass, and 16 needs none.
        for (int filled = bits; filled < 16; filled += bits) wide |= wide >> filled;
        const size_t i = 2 * (static_cast<size_t>(y) * header.width + x);
        ASSERT_EQ(out[i] | out[i + 1] << 8, static_cast<int>(wide & 0xFFFF)) << x << "," << y;
      }
    }
    CameraUnInit(handle);
  }
}

TEST_F(ImageProcessTest, Bgr24StoresTheBottomRowFirstInBlueGreenRedOrder) {
  const CameraHandle handle = OpenPlaying(kColorCamera);
  // The gains are percentages in the order red, green, blue. The ramp is gray, so with equal gains
  // a swap of channels would go unnoticed; level 200 now gives 200, 100 and 50.
  ASSERT_EQ(CameraSetGain(handle, 100, 50, 25), 0);  // tell the channels apart
  CameraFrameHeader header{};
  const auto out = GrabAndProcess(handle, kOutputBgr24, header);
  const int w = header.width;
  const int h = header.height;
  for (const int picture_row : {0, 1, h / 2, h - 1}) {
    // Picture row 0 is the last row in memory and row h - 1 the first. Rows 0, 1, h / 2 and h - 1
    // are checked, so both edges and the middle must land in the right place.
    const size_t stored_row = static_cast<size_t>(h - 1 - picture_row);
    for (int x = 0; x < w; x += 5) {
      const uint8_t level = RampLevel(x, picture_row, header.frame_number);
      const uint8_t* pixel = &out[(stored_row * w + x) * 3];
      ASSERT_EQ(pixel[2], level) << "red at " << x << "," << picture_row;
      ASSERT_EQ(pixel[1], level * 50 / 100) << "green";
      ASSERT_EQ(pixel[0], level * 25 / 100) << "blue";
    }
  }
}

// Sizes that end in half cells and in fewer cells than a vector holds, at the default gains and
// with a tint, in every format: every pixel is its ramp level (scaled by its channel's gain).
TEST_F(ImageProcessTest, OddSizesAreProcessedToTheirLastPixel) {
  // Both widths are odd, as is the height of 5, so the last column and the last row each hold half
  // a cell. The camera is configured anew for every width and gain, and one handle then serves
  // both formats.
  for (const int width : {37, 1283}) {
    for (const int red_gain : {100, 50}) {
      SCOPED_TRACE(std::to_string(width) + " wide, red gain " + std::to_string(red_gain));
      const std::string json = R"([{"scene": "ramp", "height": 5, "width": )" +
                               std::to_string(width) + R"(, "presets": [{"description": "all"}]}])";
      ASSERT_EQ(KsSimConfigure(json.c_str()), 0);
      const CameraHandle handle = OpenPlaying(0);
      ASSERT_EQ(CameraSetGain(handle, red_gain, 100, 100), 0);
      for (const uint32_t format : {kOutputBgr24, kOutputGray8}) {
        CameraFrameHeader header{};
        const auto out = GrabAndProcess(handle, format, header);
        ASSERT_EQ(header.width, width);
        const uint32_t n = header.frame_number;
        for (int y = 0; y < header.height; ++y) {
          for (int x = 0; x < width; ++x) {
            const uint32_t level = RampLevel(x, y, n);
            const uint32_t red = level * red_gain / 100;
            if (format == kOutputGray8) {
              // The gains are applied before the gray conversion. At red gain 50, level 101 gives
              // red 50 and gray (77 * 50 + 150 * 101 + 29 * 101 + 128) >> 8 = 86; the 128 rounds
              // to nearest. At gain 100 the result is the level itself.
              const uint32_t gray = (77 * red + 150 * level + 29 * level + 128) >> 8;
              ASSERT_EQ(out[static_cast<size_t>(y) * width + x], gray) << x << "," << y;
            } else {
              // Rows follow each other without padding: at 37 pixels a row takes 111 bytes and is
              // not filled up to a multiple of four.
              const uint8_t* pixel =
                  &out[(static_cast<size_t>(header.height - 1 - y) * width + x) * 3];
              ASSERT_EQ(pixel[0], level) << "blue at " << x << "," << y;
              ASSERT_EQ(pixel[1], level) << "green at " << x << "," << y;
              ASSERT_EQ(pixel[2], red) << "red at " << x << "," << y;
            }
          }
        }
      }
      CameraUnInit(handle);
    }
  }
}

TEST_F(ImageProcessTest, MonochromeOnAColourCameraReplicatesGrayIntoBgr) {
  const CameraHandle handle = OpenPlaying(kColorCamera);
  ASSERT_EQ(CameraSetGain(handle, 200, 100, 50), 0);
  ASSERT_EQ(CameraSetMonochrome(handle, 1), 0);
  CameraFrameHeader header{};
  const auto out = GrabAndProcess(handle, kOutputBgr24, header);
  const int w = header.width;
  const uint32_t level = RampLevel(4, 0, header.frame_number);
  // Red is capped at 255 before it enters the gray sum. For level 200, red is 255 and not 400,
  // blue is 100, and the gray is 205; summing the uncapped red would give 249.
  const uint32_t red = std::min<uint32_t>(255, level * 2);
  const uint32_t blue = level / 2;
  const uint8_t gray = static_cast<uint8_t>((77 * red + 150 * level + 29 * blue + 128) >> 8);
  // The pixel at x 4 in the picture's top row, which BGR output stores last.
  const uint8_t* pixel = &out[(static_cast<size_t>(header.height - 1) * w + 4) * 3];
  EXPECT_EQ(pixel[0], gray);
  EXPECT_EQ(pixel[1], gray);
  EXPECT_EQ(pixel[2], gray);
}

TEST_F(ImageProcessTest, NegativeInvertsEveryValue) {
  const CameraHandle handle = OpenPlaying(kMonoCamera);
  ASSERT_EQ(CameraSetInverse(handle, 1), 0);
  CameraFrameHeader header{};
  const auto out = GrabAndProcess(handle, kOutputGray8, header);
  for (int x = 0; x < header.width; ++x) {
    // The same value results whether the 12-bit sample or the 8-bit output is inverted: level 128
    // is 0x808, its inverse 0x7F7, and the top eight bits of that are 127 = 255 - 128.
    ASSERT_EQ(out[static_cast<size_t>(x)], 255 - RampLevel(x, 0, header.frame_number)) << x;
  }
}

TEST_F(ImageProcessTest, MirrorAndRotationMoveEveryPixel) {
  // Where output pixel (ox, oy) comes from in the unturned picture of size w x h.
  struct Case {
    const char* what;
    int mirror_h, mirror_v, rotation;
    bool swaps;
    // Maps backwards, from output to source, so every checked output pixel has one known origin.
    // In the "90" case output (0, 0) comes from (0, h - 1): the bottom left corner moves to the
    // top left, a clockwise turn. The last case mirrors first and turns second, so its output (0,
    // 0) comes from (w - 1, h - 1); in the other order it would come from (0, 0).
    std::function<std::pair<int, int>(int ox, int oy, int w, int h)> source;
  };
  const Case cases[] = {
      {"horizontal mirror", 1, 0, 0, false,
       [](int ox, int oy, int w, int) {
         return std::pair{w - 1 - ox, oy};
       }},
      {"vertical mirror", 0, 1, 0, false,
       [](int ox, int oy, int, int h) {
         return std::pair{ox, h - 1 - oy};
       }},
      {"90", 0, 0, 1, true,
       [](int ox, int oy, int, int h) {
         return std::pair{oy, h - 1 - ox};
       }},
      {"180", 0, 0, 2, false,
       [](int ox, int oy, int w, int h) {
         return std::pair{w - 1 - ox, h - 1 - oy};
       }},
      {"270", 0, 0, 3, true,
       [](int ox, int oy, int w, int) {
         return std::pair{w - 1 - oy, ox};
       }},
      {"mirror then 90", 1, 0, 1, true,
       [](int ox, int oy, int w, int h) {
         return std::pair{w - 1 - oy, h - 1 - ox};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseRampCameras();
    const CameraHandle handle = OpenPlaying(kMonoCamera);
    // The second argument selects the axis: 0 for the horizontal mirror, 1 for the vertical one.
    // Both are set in every case, also when the value is 0.
    ASSERT_EQ(CameraSetMirror(handle, 0, c.mirror_h), 0);
    ASSERT_EQ(CameraSetMirror(handle, 1, c.mirror_v), 0);
    ASSERT_EQ(CameraSetRotate(handle, c.rotation), 0);
    CameraFrameHeader header{};
    const auto out = GrabAndProcess(handle, kOutputGray8, header);
    // The size before turning, which the source functions need. It can't be taken from the header,
    // whose width and height are swapped after a quarter turn.
    const int w = 1440;
    const int h = 1080;
    EXPECT_EQ(header.width, c.swaps ? h : w);
    EXPECT_EQ(header.height, c.swaps ? w : h);
    for (int oy = 0; oy < header.height; oy += 13) {
      for (int ox = 0; ox < header.width; ox += 3) {
        const auto [x, y] = c.source(ox, oy, w, h);
        ASSERT_EQ(out[static_cast<size_t>(oy) * header.width + ox],
                  RampLevel(x, y, header.frame_number))
            << ox << "," << oy;
      }
    }
  }
}

TEST_F(ImageProcessTest, ExposureAndGainBrightenAndSaturate) {
  struct Case {
    double exposure_us;
    int gain_units;  // mono camera: 0.0625 per unit, 16 = 1x
    double factor;
  };
  // The factor is exposure / 100000 times gain units / 16, so 100000 us at 16 units leaves the
  // ramp unchanged. Each case moves just one of the two away from that point.
  for (const Case& c : {Case{200000, 16, 2.0}, Case{100000, 48, 3.0}, Case{50000, 16, 0.5}}) {
    SCOPED_TRACE(c.factor);
    UseRampCameras();
    const CameraHandle handle = OpenPlaying(kMonoCamera);
    ASSERT_EQ(CameraSetExposureTime(handle, c.exposure_us), 0);
    ASSERT_EQ(CameraSetAnalogGain(handle, c.gain_units), 0);
    CameraFrameHeader header{};
    const auto out = GrabAndProcess(handle, kOutputGray8, header);
    for (int x = 0; x < header.width; x += 2) {
      const uint32_t level = RampLevel(x, 0, header.frame_number);
      const uint32_t v12 = level << 4 | level >> 4;
      // Brightening acts on the 12-bit sample and is capped at 4095 before the top eight bits are
      // taken. Level 100 is 1606 in 12 bits: doubled it gives 3212 and output 200, tripled it is
      // capped and gives 255, halved it gives 803 and output 50.
      const auto bright = std::min<uint32_t>(4095, static_cast<uint32_t>(v12 * c.factor));
      ASSERT_EQ(out[static_cast<size_t>(x)], bright >> 4) << x;
    }
  }
}

TEST_F(ImageProcessTest, UnknownFormatsAndHeadersAreRefused) {
  const CameraHandle handle = OpenPlaying(kMonoCamera);
  // A format is refused when it is set, with "not supported", whereas a bad header or a null
  // pointer is refused by the processing call, with "bad argument".
  for (const uint32_t format : {0u, 0x1080002u, 0x2180016u, 0x1100008u}) {
    EXPECT_EQ(CameraSetIspOutFormat(handle, format), kSimStatusNotSupported) << format;
  }
  uint8_t raw[16] = {};
  uint8_t out[16] = {};
  CameraFrameHeader header{};
  header.media_type = 0x12345678;
  header.width = 2;
  header.height = 2;
  EXPECT_EQ(CameraImageProcess(handle, raw, out, &header), kSimStatusBadArgument);
  EXPECT_EQ(CameraImageProcess(handle, nullptr, out, &header), kSimStatusBadArgument);
  EXPECT_EQ(CameraImageProcess(handle, raw, nullptr, &header), kSimStatusBadArgument);
  EXPECT_EQ(CameraImageProcess(handle, raw, out, nullptr), kSimStatusBadArgument);
  // The overlay call answers success even for the header whose media type the processing call
  // refuses.
  EXPECT_EQ(CameraImageOverlay(handle, out, &header), 0);
}

TEST_F(ImageProcessTest, AHeaderLargerThanItsFrameIsRefused) {
  const CameraHandle handle = OpenPlaying(kMonoCamera);
  Grab grab(handle, 1000);
  ASSERT_EQ(grab.status, 0);
  CameraFrameHeader header = grab.header;
  // One row more than the frame holds: following this header would read past the end of the raw
  // data.
  header.height += 1;
  // Sized for the enlarged header at three bytes per pixel, the widest output format, so the
  // output buffer isn't what is too small here.
  std::vector<uint8_t> out(static_cast<size_t>(header.width) * header.height * 3);
  EXPECT_EQ(CameraImageProcess(handle, grab.raw, out.data(), &header), kSimStatusBadArgument);
}

// Regions and binning.

TEST_F(ImageProcessTest, PresetsSetTheDeliveredSize) {
  struct Case {
    int32_t index;
    int32_t width, height;
  };
  const Case cases[] = {{0, 1440, 1080}, {1, 720, 540}, {2, 720, 540}, {3, 720, 540}};
  // One handle goes through all presets while it plays, so the first frame grabbed after each
  // change must already have the new size. Presets 1 to 3 deliver the same size and are told apart
  // only by the index read back.
  const CameraHandle handle = OpenPlaying(kMonoCamera);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    CameraResolution request{};
    request.preset_index = c.index;
    ASSERT_EQ(CameraSetImageResolution(handle, &request), 0);
    CameraResolution now{};
    ASSERT_EQ(CameraGetImageResolution(handle, &now), 0);
    EXPECT_EQ(now.preset_index, c.index);
    EXPECT_EQ(now.output_width, c.width);
    EXPECT_EQ(now.output_height, c.height);
    Grab grab(handle, 1000);
    ASSERT_EQ(grab.status, 0);
    EXPECT_EQ(grab.header.width, c.width);
    EXPECT_EQ(grab.header.height, c.height);
    // The 12-bit samples of this camera take two bytes each, so the full picture is 3,110,400
    // bytes and the 720 x 540 ones are 777,600.
    EXPECT_EQ(grab.header.bytes, static_cast<uint32_t>(c.width * c.height * 2));
  }
}

TEST_F(ImageProcessTest, CustomRegionIsCutFromTheSensorAtItsOffset) {
  const CameraHandle handle = OpenPlaying(kColorCamera);
  CameraResolution request = CustomRegion(100, 40, 320, 200);
  ASSERT_EQ(CameraSetImageResolution(handle, &request), 0);
  CameraFrameHeader header{};
  const auto out = GrabAndProcess(handle, kOutputGray8, header);
  ASSERT_EQ(header.width, 320);
  ASSERT_EQ(header.height, 200);
  for (int x = 0; x < 320; ++x) {
    // The ramp belongs to the sensor, not to the region, so the offset shows in the levels: the
    // first pixel is 100 / 2 + 40 / 2 = 70 plus the frame number, modulo 256.
    ASSERT_EQ(out[static_cast<size_t>(x)], RampLevel(100 + x, 40, header.frame_number)) << x;
  }
}

TEST_F(ImageProcessTest, BinningHalvesTheRegion) {
  for (const Binning binning : {Binning::kSum, Binning::kAverage}) {
    const bool sum = binning == Binning::kSum;
    SCOPED_TRACE(sum ? "sum" : "average");
    UseRampCameras();
    const CameraHandle handle = OpenPlaying(kMonoCamera);
    // The region is given in sensor pixels, before binning; the delivered size is half of it in
    // each direction.
    CameraResolution request = CustomRegion(0, 0, 1280, 960, binning);
    ASSERT_EQ(CameraSetImageResolution(handle, &request), 0);
    CameraResolution now{};
    ASSERT_EQ(CameraGetImageResolution(handle, &now), 0);
    EXPECT_EQ(now.output_width, 640);
    EXPECT_EQ(now.output_height, 480);
    CameraFrameHeader header{};
    const auto out = GrabAndProcess(handle, kOutputGray8, header);
    ASSERT_EQ(header.width, 640);
    ASSERT_EQ(header.height, 480);
    // A 2 x 2 bin of a mono sensor is one cell of the ramp: the mean is its level, the sum
    // four times it (saturating).
    for (int x = 0; x < 640; ++x) {
      const uint32_t level = RampLevel(2 * x, 0, header.frame_number);
      const uint32_t v12 = level << 4 | level >> 4;
      // Level 63 is 1011 in 12 bits, so its sum is 4044 and the output 252. From level 64 on
      // (1028, sum 4112) the sum is capped at 4095 and the output is 255.
      const uint32_t binned = sum ? std::min<uint32_t>(4095, 4 * v12) : v12;
      ASSERT_EQ(out[static_cast<size_t>(x)], binned >> 4) << x;
    }
  }
}

TEST_F(ImageProcessTest, RegionsTheSensorCannotServeAreRefused) {
  const CameraHandle handle = OpenPlaying(kMonoCamera);
  struct Case {
    const char* what;
    CameraResolution request;
    CameraSdkStatus status;
  };
  // The region itself fits the sensor in this request and in the skipping one, so only the modes
  // can be the reason for the refusal.
  CameraResolution both_bins = CustomRegion(0, 0, 100, 100);
  both_bins.bin_sum_mode = 1;
  both_bins.bin_average_mode = 1;
  CameraResolution skip = CustomRegion(0, 0, 100, 100);
  skip.skip_mode = 1;
  CameraResolution unknown_preset{};
  unknown_preset.preset_index = 4;
  // The two edge cases reach just one pixel too far: 1400 + 41 = 1441 of 1440 columns and 1000 +
  // 81 = 1081 of 1080 rows.
  const Case cases[] = {
      {"past the right edge", CustomRegion(1400, 0, 41, 10), kSimStatusBadArgument},
      {"past the bottom", CustomRegion(0, 1000, 10, 81), kSimStatusBadArgument},
      {"negative offset", CustomRegion(-2, 0, 10, 10), kSimStatusBadArgument},
      {"empty", CustomRegion(0, 0, 0, 10), kSimStatusBadArgument},
      {"both binnings", both_bins, kSimStatusNotSupported},
      {"skipping", skip, kSimStatusNotSupported},
      {"no such preset", unknown_preset, kSimStatusBadArgument},
  };
  for (const Case& c : cases) {
    // The call takes a pointer to a modifiable struct, so it gets a copy of the constant case.
    CameraResolution request = c.request;
    EXPECT_EQ(CameraSetImageResolution(handle, &request), c.status) << c.what;
  }
  // The whole sensor is still accepted, edge to edge.
  CameraResolution full = CustomRegion(0, 0, 1440, 1080);
  EXPECT_EQ(CameraSetImageResolution(handle, &full), 0);
  CameraResolution now{};
  ASSERT_EQ(CameraGetImageResolution(handle, &now), 0);
  // A custom request stays custom when read back, although its size here equals that of preset 0.
  EXPECT_EQ(now.preset_index, kCustomResolutionIndex);
}

}  // namespace
}  // namespace kssim_test
