// The chart as the library draws it (each distinct row worked out once, the others copied)
// against the chart's colour worked out pixel by pixel: every raw sample of a full-sensor frame
// outside the frame-number box, on sensors of every kind of layout.
#include <string>

#include "sim/camera/src/chart.h"
#include "tests/camera/camera_fixture.h"

namespace kssim_test {
namespace {

class ChartDrawTest : public SimCameraTest {};

TEST_F(ChartDrawTest, EveryRawSampleIsTheChartAtItsSite) {
  struct Sensor {
    const char* what;
    bool colour;
    int32_t bits;
    int32_t width;
    int32_t height;
  };
  const Sensor sensors[] = {
      {"colour, odd size", true, 8, 1283, 1001},
      {"colour 10-bit", true, 10, 728, 530},
      {"mono 12-bit, narrow strip", false, 12, 701, 611},
      {"mono 16-bit, many ramp stripes", false, 16, 2448, 320},
      {"too small for the mark", false, 8, 47, 47},
      {"mark but no box", true, 8, 96, 60},
  };
  for (const Sensor& s : sensors) {
    SCOPED_TRACE(s.what);
    const std::string json =
        std::string(R"([{"color": )") + (s.colour ? "true" : "false") + R"(, "sensor_bits": )" +
        std::to_string(s.bits) + R"(, "width": )" + std::to_string(s.width) + R"(, "height": )" +
        std::to_string(s.height) + R"(, "presets": [{"description": "all"}]}])";
    ASSERT_EQ(KsSimConfigure(json.c_str()), 0);
    const CameraHandle handle = Open(0);
    ASSERT_EQ(CameraPlay(handle), 0);
    Grab grab(handle, 1000);
    ASSERT_EQ(grab.status, 0);
    ASSERT_EQ(grab.header.width, s.width);
    ASSERT_EQ(grab.header.height, s.height);
    const kssim::ChartLayout layout = kssim::LayoutChart(s.width, s.height, s.bits);
    for (int32_t y = 0; y < s.height; ++y) {
      for (int32_t x = 0; x < s.width; ++x) {
        if (layout.box.Contains(x, y)) continue;
        const size_t i = static_cast<size_t>(y) * s.width + x;
        const uint32_t sample =
            s.bits > 8 ? static_cast<uint32_t>(grab.raw[2 * i] | grab.raw[2 * i + 1] << 8)
                       : grab.raw[i];
        const uint32_t expected =
            kssim::SiteSample(kssim::ChartColor(layout, x, y), s.colour, x, y);
        ASSERT_EQ(sample, expected) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace kssim_test
