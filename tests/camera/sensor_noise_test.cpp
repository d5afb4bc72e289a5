// Sensor noise: off by default and at 0, of the stated spread above, the same for the same frame.
#include <cmath>
#include <string>
#include <vector>

#include "sim/camera/ramp_scene.h"
#include "tests/camera/camera_fixture.h"

namespace kssim_test {
namespace {

using kssim::RampLevel;

class SensorNoiseTest : public SimCameraTest {
 protected:
  // A monochrome camera showing the ramp, with the given extra members, playing on demand.
  CameraHandle OpenRamp(const std::string& members) {
    const std::string json = R"([{"color": false, "scene": "ramp", "width": 640, "height": 480,
        "frame_rate": 0)" + members +
                             "}]";
    EXPECT_EQ(KsSimConfigure(json.c_str()), 0);
    const CameraHandle handle = Open(0);
    EXPECT_EQ(CameraPlay(handle), 0);
    return handle;
  }
};

struct Frame {
  uint32_t number = 0;
  std::vector<int32_t> samples;
};

Frame GrabRaw(CameraHandle handle, int32_t bits) {
  Grab grab(handle, 1000);
  EXPECT_EQ(grab.status, 0);
  Frame frame;
  if (grab.status != 0) return frame;
  frame.number = grab.header.frame_number;
  const size_t count = static_cast<size_t>(grab.header.width) * grab.header.height;
  for (size_t i = 0; i < count; ++i) {
    frame.samples.push_back(bits <= 8 ? grab.raw[i] : grab.raw[2 * i] | grab.raw[2 * i + 1] << 8);
  }
  return frame;
}

// The sample the ramp has at pixel i of a 640-pixel-wide frame, at `bits`.
int32_t RampSample(size_t i, uint32_t number, int32_t bits) {
  const uint32_t level =
      RampLevel(static_cast<int32_t>(i % 640), static_cast<int32_t>(i / 640), number);
  return static_cast<int32_t>((level << (bits - 8)) | (level >> (16 - bits)));
}

struct Spread {
  double mean = 0;
  double deviation = 0;
  int32_t largest = 0;  // the largest difference either way
};

// The differences from the ramp, where no saturation at 0 or the maximum can cut them.
Spread SpreadAgainstRamp(const Frame& frame, int32_t bits, double margin) {
  const double full = std::ldexp(1.0, bits) - 1;
  double sum = 0, squares = 0;
  size_t count = 0;
  Spread spread;
  for (size_t i = 0; i < frame.samples.size(); ++i) {
    const int32_t clean = RampSample(i, frame.number, bits);
    if (clean < margin || clean > full - margin) continue;
    const int32_t difference = frame.samples[i] - clean;
    sum += difference;
    squares += double(difference) * difference;
    spread.largest = std::max(spread.largest, std::abs(difference));
    ++count;
  }
  EXPECT_GT(count, frame.samples.size() / 2);
  spread.mean = sum / double(count);
  spread.deviation = std::sqrt(squares / double(count) - spread.mean * spread.mean);
  return spread;
}

TEST_F(SensorNoiseTest, SpreadIsTheStatedDeviationInGreyLevelsScaledToTheSampleDepth) {
  const struct {
    const char* members;
    int32_t bits;
    double deviation;  // expected, at the sample's depth
  } cases[] = {
      {R"(, "sensor_bits": 8)", 8, 0.0},
      {R"(, "noise": 0, "sensor_bits": 8)", 8, 0.0},
      {R"(, "noise": 0, "sensor_bits": 12)", 12, 0.0},
      {R"(, "noise": 2.0, "sensor_bits": 8)", 8, 2.0},
      {R"(, "noise": 6.5, "sensor_bits": 8)", 8, 6.5},
      {R"(, "noise": 0.5, "sensor_bits": 12)", 12, 8.0},  // half a grey level: 8 12-bit levels
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    const CameraHandle handle = OpenRamp(c.members);
    const Frame frame = GrabRaw(handle, c.bits);
    const Spread spread = SpreadAgainstRamp(frame, c.bits, 6 * c.deviation);
    if (c.deviation == 0.0) {
      EXPECT_EQ(spread.largest, 0);  // every sample the ramp's, as without noise
    } else {
      EXPECT_NEAR(spread.deviation, c.deviation, 0.04 * c.deviation);
      EXPECT_NEAR(spread.mean, 0.0, 0.02 * c.deviation);
      EXPECT_GT(spread.largest, 2 * c.deviation);  // a normal spread, not a few fixed steps
    }
    CameraUnInit(handle);
  }
}

TEST_F(SensorNoiseTest, TheSameFrameNumberGetsTheSameNoiseAndTheNextAnother) {
  CameraHandle handle = OpenRamp(R"(, "noise": 3.0, "sensor_bits": 8)");
  const Frame first = GrabRaw(handle, 8);
  const Frame second = GrabRaw(handle, 8);
  CameraUnInit(handle);
  handle = OpenRamp(R"(, "noise": 3.0, "sensor_bits": 8)");  // numbering starts again
  const Frame again = GrabRaw(handle, 8);
  CameraUnInit(handle);
  ASSERT_EQ(again.number, first.number);
  EXPECT_EQ(again.samples, first.samples);

  // The ramp moves by one level a frame; the noise must be a new draw, not the same offsets.
  ASSERT_EQ(second.number, first.number + 1);
  size_t same_noise = 0;
  for (size_t i = 0; i < first.samples.size(); ++i) {
    same_noise += first.samples[i] - RampSample(i, first.number, 8) ==
                  second.samples[i] - RampSample(i, second.number, 8);
  }
  EXPECT_LT(same_noise, first.samples.size() / 4);
}

TEST_F(SensorNoiseTest, ANegativeTooLargeOrNonNumericDeviationIsRefused) {
  for (const char* value : {"-0.5", "65", "\"2\""}) {
    SCOPED_TRACE(value);
    const std::string json = std::string(R"([{"noise": )") + value + "}]";
    EXPECT_NE(KsSimConfigure(json.c_str()), 0);
  }
}

}  // namespace
}  // namespace kssim_test
