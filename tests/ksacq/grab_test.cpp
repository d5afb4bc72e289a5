// Grabbing to PNG files: each format decodes with the size the instance reports, shows the
// simulated scene upright, and follows parameter changes made earlier in the same command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "sim/camera/ramp_scene.h"
#include "tests/ksacq/ksacq_fixture.h"
#include "tests/ksacq/png_reader.h"

namespace kscli {
namespace {

// What channel `channel` of a delivered pixel holds for scene level `level`.
using Expected = std::function<int(int level, int channel)>;

// 8-bit gray images never hold 255: the interface delivers it as 254.
int Gray8(int level, int) {
  return level == 255 ? 254 : level;
}
int Colour8(int level, int) {
  return level;
}
// White balance of red 0.5 and blue 0.25 on the neutral scene: planes red, green, blue.
int Tinted8(int level, int channel) {
  constexpr int kPercent[] = {50, 100, 25};
  return level * kPercent[channel] / 100;
}
// A 12-bit sensor sample, replicated into the 16 bits of the output.
int Gray16From12Bits(int level, int) {
  const int raw = level << 4 | level >> 4;
  return raw << 4 | raw >> 8;
}

// The scene position a delivered pixel shows.
struct Source {
  uint32_t x;
  uint32_t y;
};
using Mapping = std::function<Source(uint32_t x, uint32_t y, const DecodedPng& image)>;

Source Upright(uint32_t x, uint32_t y, const DecodedPng&) {
  return {x, y};
}

// Compares every sample with the scene of frame `frame`; reports the first difference.
testing::AssertionResult ShowsScene(const DecodedPng& image, uint32_t frame,
                                    const Expected& expected, const Mapping& mapping) {
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const Source source = mapping(x, y, image);
      for (int c = 0; c < image.channels; ++c) {
        const int want = expected(
            kssim::RampLevel(static_cast<int32_t>(source.x), static_cast<int32_t>(source.y), frame),
            c);
        if (image.At(x, y, c) != want) {
          return testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") channel " << c << " is " << image.At(x, y, c)
                 << ", the scene of frame " << frame << " gives " << want;
        }
      }
    }
  }
  return testing::AssertionSuccess();
}

// The built-in cameras, showing the ramp scene whose every pixel is known.
class GrabTest : public KsacqTest {
 protected:
  GrabTest() { UseCameras(R"([{"scene": "ramp"}, {"color": false, "scene": "ramp"}])"); }
};

TEST_F(GrabTest, EachFormatDecodesUprightWithTheReportedSize) {
  struct Case {
    const char* name;
    std::vector<std::string> open;
    std::vector<std::string> before;  // steps before the grab
    uint32_t width;
    uint32_t height;
    int depth;
    int channels;
    Expected expected;
  };
  const Case cases[] = {
      {"gray8", {}, {}, 1280, 1024, 8, 1, Gray8},
      {"gray8-mono", {"--device", kMonoCamera}, {}, 1440, 1080, 8, 1, Gray8},
      {"gray16",
       {"--device", kMonoCamera, "--bits-per-channel", "12"},
       {},
       1440,
       1080,
       16,
       1,
       Gray16From12Bits},
      {"bgr24", {"--color-space", "BGR24"}, {}, 1280, 1024, 8, 3, Colour8},
      // Unequal planes show that red, green and blue land in the PNG's own channels.
      {"bgr24-tinted",
       {"--color-space", "BGR24"},
       {"set", "red_gain", "0.5", "set", "blue_gain", "0.25"},
       1280,
       1024,
       8,
       3,
       Tinted8},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    std::vector<std::string> arguments = {"--json"};
    arguments.insert(arguments.end(), each.open.begin(), each.open.end());
    const std::string pattern = File(std::string(each.name) + "/frame-%02d.png");
    arguments.insert(arguments.end(), each.before.begin(), each.before.end());
    arguments.insert(arguments.end(), {"grab", "-n", "2", "-o", pattern});
    const ProcessResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;

    const auto frames = StepLines(run.out, "grab");
    ASSERT_EQ(frames.size(), 2u) << run.out;
    uint32_t previous_frame = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      const nlohmann::json& frame = frames[i];
      const std::string file = frame["file"];
      EXPECT_EQ(file, File(std::string(each.name) + "/frame-0" + std::to_string(i + 1) + ".png"));
      EXPECT_EQ(frame["width"], each.width);
      EXPECT_EQ(frame["height"], each.height);
      EXPECT_EQ(frame["channels"], each.channels);
      EXPECT_EQ(frame["bits"], each.depth);
      EXPECT_EQ(frame["status"], 2);

      const DecodedPng image = ReadPng(file);
      ASSERT_TRUE(image.ok) << image.error;
      EXPECT_EQ(image.width, frame["width"]);
      EXPECT_EQ(image.height, frame["height"]);
      EXPECT_EQ(image.bit_depth, each.depth);
      EXPECT_EQ(image.channels, each.channels);
      // The top-left pixel shows level n of frame n (green keeps the level in every case).
      const uint16_t corner = image.At(0, 0, image.channels == 3 ? 1 : 0);
      const uint32_t number = each.depth == 16 ? corner >> 8 : corner;
      EXPECT_GT(number, previous_frame) << "each file holds a frame of its own";
      previous_frame = number;
      EXPECT_TRUE(ShowsScene(image, number, each.expected, Upright));
    }
  }
}

TEST_F(GrabTest, SixteenBitImagesUseTheFullRange) {
  const ProcessResult run =
      Run({"--device", kMonoCamera, "--bits-per-channel", "10", "grab", "-o", File("g16.png")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const DecodedPng image = ReadPng(File("g16.png"));
  ASSERT_TRUE(image.ok) << image.error;
  ASSERT_EQ(image.bit_depth, 16);
  const auto [low, high] = std::minmax_element(image.samples.begin(), image.samples.end());
  EXPECT_EQ(*low, 0);
  EXPECT_EQ(*high, 65535);
}

TEST_F(GrabTest, ParameterChangesEarlierInTheCommandShowInTheFile) {
  struct Case {
    const char* name;
    std::vector<std::string> set;
    uint32_t width;
    uint32_t height;
    Mapping mapping;
  };
  const Case cases[] = {
      {"mirror",
       {"set", "horizontal_mirror_enable", "enable"},
       1280,
       1024,
       [](uint32_t x, uint32_t y, const DecodedPng& image) {
         return Source{image.width - 1 - x, y};
       }},
      // A clockwise turn: the left column of the image is the scene's bottom row.
      {"rotate",
       {"set", "rotate", "90"},
       1024,
       1280,
       [](uint32_t x, uint32_t y, const DecodedPng& image) {
         return Source{y, image.width - 1 - x};
       }},
      // A region of the sensor: the image starts at its offset.
      {"region",
       {"set", "width", "640", "set", "height", "480", "set", "offsetX", "100", "set", "offsetY",
        "50"},
       640,
       480,
       [](uint32_t x, uint32_t y, const DecodedPng&) {
         return Source{x + 100, y + 50};
       }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    std::vector<std::string> arguments = {"--json"};
    arguments.insert(arguments.end(), each.set.begin(), each.set.end());
    const std::string file = File(std::string(each.name) + ".png");
    arguments.insert(arguments.end(), {"grab", "-o", file});
    const ProcessResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto frames = StepLines(run.out, "grab");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]["width"], each.width);
    EXPECT_EQ(frames[0]["height"], each.height);

    const DecodedPng image = ReadPng(file);
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.width, each.width);
    ASSERT_EQ(image.height, each.height);
    // The frame number from the first pixel: it shows level (x / 2 + y / 2 + n) of its source.
    const Source first = each.mapping(0, 0, image);
    const uint32_t number = (image.At(0, 0) + 256 - (first.x / 2 + first.y / 2) % 256) % 256;
    EXPECT_TRUE(ShowsScene(image, number, Gray8, each.mapping));
  }
}

TEST_F(GrabTest, AsynchronousGrabsAfterAStartWriteEveryFrame) {
  const std::string pattern = File("async/{n}.png");
  const ProcessResult run = Run({"--json", "start", "grab", "--async", "-n", "3", "-o", pattern});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(StepLines(run.out, "start").size(), 1u);
  const auto frames = StepLines(run.out, "grab");
  ASSERT_EQ(frames.size(), 3u);
  for (int n = 1; n <= 3; ++n) {
    const std::string file = File("async/" + std::to_string(n) + ".png");
    EXPECT_EQ(frames[static_cast<size_t>(n - 1)]["file"], file);
    const DecodedPng image = ReadPng(file);
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_TRUE(ShowsScene(image, image.At(0, 0), Gray8, Upright));
  }
}

TEST_F(GrabTest, ProgressLineWithFramesPerSecondOnlyOnATerminal) {
#if defined(_WIN32)
  // Windows gives a child no pseudo-terminal: only the pipe is tried there.
  const bool kStandardErrorKinds[] = {false};
#else
  const bool kStandardErrorKinds[] = {true, false};
#endif
  for (const bool terminal : kStandardErrorKinds) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    options_.stderr_on_terminal = terminal;
    const ProcessResult run = Run({"grab", "-n", "3", "-o", File("p-%d.png")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(Mentions(run.err, "grab: 3/3 frames,"), terminal) << run.err;
    EXPECT_EQ(Mentions(run.err, " fps"), terminal) << run.err;
    EXPECT_TRUE(std::filesystem::exists(File("p-3.png")));
    // The summary on standard output is there either way.
    EXPECT_TRUE(Mentions(run.out, "grab: 3 frames, 1280 x 1024 gray 8-bit")) << run.out;
  }
}

}  // namespace
}  // namespace kscli
