#include "sim/camera/src/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace kssim {

// Widens the level by repeating its top bits below it, so that 255 reaches full scale: at 12 bits
// 0xAB becomes 0xABA and 0xFF becomes 0xFFF. The shifts need bits between 8 and 16. Brightness
// then scales, rounds down and saturates at full scale.
uint32_t SensorSample(uint8_t level, int32_t bits, double brightness) {
  const uint32_t full = (1u << bits) - 1u;
  const uint32_t scaled = (static_cast<uint32_t>(level) << (bits - 8)) | (level >> (16 - bits));
  if (brightness == 1.0) return scaled;
  const double bright = std::floor(static_cast<double>(scaled) * brightness);
  return bright >= full ? full : static_cast<uint32_t>(std::max(0.0, bright));
}

// A plain product: twice the reference exposure at a total gain of 1.5 gives 3.0.
double Brightness(double exposure_us, int32_t analog_gain_units, float analog_gain_step) {
  return exposure_us / kReferenceExposureUs *
         (static_cast<double>(analog_gain_units) * static_cast<double>(analog_gain_step));
}

int BytesPerSample(int32_t bits) {
  return bits > 8 ? 2 : 1;
}

// Samples above 8 bits take two bytes, low byte first, matching StoreSample. The position is not
// checked, so callers keep it on the sensor.
uint32_t RawSample(const uint8_t* raw, int32_t width, int32_t bits, int32_t x, int32_t y) {
  const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  if (bits <= 8) return raw[index];
  return static_cast<uint32_t>(raw[2 * index]) | static_cast<uint32_t>(raw[2 * index + 1]) << 8;
}

namespace {

void StoreSample(uint8_t* bytes, size_t index, int32_t bits, uint32_t value) {
  if (bits <= 8) {
    bytes[index] = static_cast<uint8_t>(value);
  } else {
    bytes[2 * index] = static_cast<uint8_t>(value & 0xFF);
    bytes[2 * index + 1] = static_cast<uint8_t>(value >> 8);
  }
}

// Where the samples of a frame come from on the sensor.
struct Geometry {
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  int32_t width = 0;  // of the frame
  int32_t height = 0;
  int32_t last_x = 0;  // of the sensor
  int32_t last_y = 0;
  int32_t bits = 8;
  uint32_t full = 255;
  bool bayer = false;
  bool binned = false;
  bool sum = false;

  // Sample k (0 or 1) of output position p along one axis. Binning joins 2 x 2 samples; on a
  // Bayer sensor it joins samples of the same colour, two sites apart.
  static int32_t Source(int32_t p, int32_t offset, int32_t k, bool binned, bool bayer,
                        int32_t last) {
    int32_t s = offset + p;
    // With offset 0, plain binning gives position 3 the samples 6 and 7. On a Bayer sensor it gets
    // 5 and 7, while position 2 gets 4 and 6, so neighbouring outputs keep alternating colours.
    if (binned) s = bayer ? offset + 4 * (p >> 1) + 2 * k + (p & 1) : offset + 2 * p + k;
    // Positions past the sensor's edge repeat its last row or column instead of reading beyond the
    // chart.
    return std::min(s, last);
  }
  int32_t SourceX(int32_t p, int32_t k) const {
    return Source(p, offset_x, k, binned, bayer, last_x);
  }
  int32_t SourceY(int32_t p, int32_t k) const {
    return Source(p, offset_y, k, binned, bayer, last_y);
  }
};

Geometry GeometryOf(const CameraModel& model, const CaptureSettings& capture) {
  const CameraResolution& region = capture.resolution;
  Geometry g;
  g.offset_x = region.offset_x;
  g.offset_y = region.offset_y;
  g.width = region.output_width;
  g.height = region.output_height;
  g.last_x = model.width - 1;
  g.last_y = model.height - 1;
  g.bits = model.sensor_bits;
  g.full = (1u << model.sensor_bits) - 1u;
  g.bayer = model.color;
  // Either mode turns on 2 x 2 binning; if both are set, summing wins.
  g.binned = region.bin_sum_mode != 0 || region.bin_average_mode != 0;
  g.sum = region.bin_sum_mode != 0;
  return g;
}

// Brightness as a table of every sample value; empty at brightness 1.
std::vector<uint32_t> BrightnessTable(const Geometry& g, double brightness) {
  std::vector<uint32_t> table;
  if (brightness == 1.0) return table;
  // One entry for each value from 0 to full scale, so a sample up to full can index it unchecked.
  table.resize(size_t{g.full} + 1);
  for (uint32_t s = 0; s <= g.full; ++s) {
    const double bright = std::floor(static_cast<double>(s) * brightness);
    table[s] = bright >= g.full ? g.full : static_cast<uint32_t>(std::max(0.0, bright));
  }
  return table;
}

// Reads output pixels [x0, x1) x [y0, y1) from the scene that `sample` gives at brightness 1.
template <typename Sample>
void ReadOut(const Geometry& g, const std::vector<uint32_t>& brightness, const Sample& sample,
             uint8_t* bytes, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  auto bright = [&](uint32_t s) { return brightness.empty() ? s : brightness[s]; };
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      uint32_t value;
      if (!g.binned) {
        value = bright(sample(g.SourceX(x, 0), g.SourceY(y, 0)));
      } else {
        uint32_t sum = 0;
        for (int32_t j = 0; j < 2; ++j) {
          for (int32_t i = 0; i < 2; ++i) sum += bright(sample(g.SourceX(x, i), g.SourceY(y, j)));
        }
        // Each sample has already saturated on its own. Four 8-bit samples of 100 sum to 400 and
        // are stored as 255; averaged, they stay 100.
        value = g.sum ? std::min(sum, g.full) : sum / 4;
      }
      // The index counts from the start of the whole frame, so a partial rectangle lands in its
      // place.
      StoreSample(bytes, static_cast<size_t>(y) * static_cast<size_t>(g.width) + x, g.bits, value);
    }
  }
}

// Compares brightness and every region field that GeometryOf reads. A further setting that affects
// the readout must be added here, or StaticReadout would return a stale one.
bool SameCapture(const CaptureSettings& a, const CaptureSettings& b) {
  const CameraResolution& r = a.resolution;
  const CameraResolution& s = b.resolution;
  return a.brightness == b.brightness && r.offset_x == s.offset_x && r.offset_y == s.offset_y &&
         r.output_width == s.output_width && r.output_height == s.output_height &&
         r.bin_sum_mode == s.bin_sum_mode && r.bin_average_mode == s.bin_average_mode;
}

// The chart over the whole sensor, as raw samples at brightness 1. Most rows repeat an earlier
// one (a colour sensor's rows also by their colour-filter row), and are copied from it.
std::vector<uint8_t> DrawChart(const CameraModel& model, const ChartLayout& layout) {
  const size_t pixels = static_cast<size_t>(model.width) * static_cast<size_t>(model.height);
  const size_t row_bytes =
      static_cast<size_t>(model.width) * static_cast<size_t>(BytesPerSample(model.sensor_bits));
  std::vector<uint8_t> bytes(pixels * static_cast<size_t>(BytesPerSample(model.sensor_bits)));
  std::map<std::pair<ChartRow, int32_t>, int32_t> drawn;  // row and filter row -> first y
  for (int32_t y = 0; y < model.height; ++y) {
    const ChartRow row = ChartRowAt(layout, y);
    const int32_t filter_row = model.color ? y & 1 : 0;
    uint8_t* to = bytes.data() + static_cast<size_t>(y) * row_bytes;
    const auto [found, first] = drawn.try_emplace({row, filter_row}, y);
    if (!first) {
      std::memcpy(to, bytes.data() + static_cast<size_t>(found->second) * row_bytes, row_bytes);
      continue;
    }
    for (int32_t x = 0; x < model.width; ++x) {
      StoreSample(to, static_cast<size_t>(x), model.sensor_bits,
                  SiteSample(ChartColor(layout, row, x), model.color, x, y));
    }
  }
  return bytes;
}

// Output positions along one axis whose samples may come from sensor span [from, to).
void AffectedSpan(int32_t from, int32_t to, int32_t offset, int32_t size, bool binned,
                  int32_t& first, int32_t& end) {
  // The binned bounds are deliberately loose: a span of 100 to 120 at offset 0 gives positions 47
  // to 62, though only 49 to 60 can read from it. Extra positions are merely recomputed from the
  // chart to the value they had.
  if (binned) {
    // A binned position p reads between offset + 2p - 1 and offset + 2p + 2.
    first = (from - offset - 3) / 2 - 1;
    end = (to - offset + 1) / 2 + 2;
  } else {
    first = from - offset;
    end = to - offset;
  }
  // Clamping the end against the first position turns a span outside the frame into an empty one,
  // never a reversed one.
  first = std::clamp(first, 0, size);
  end = std::clamp(end, first, size);
}

}  // namespace

struct SceneRenderer::Readout {
  CaptureSettings capture;
  std::shared_ptr<const std::vector<uint8_t>> chart;
  std::vector<uint32_t> brightness;
  std::vector<uint8_t> bytes;        // empty when the frame is the whole sensor as it stands
  const uint8_t* samples = nullptr;  // bytes, or the chart itself
};

SceneRenderer::SceneRenderer(const CameraModel& model)
    : model_(&model),
      layout_(LayoutChart(model.width, model.height, model.sensor_bits)),
      noise_(model.noise, model.sensor_bits) {}

const std::shared_ptr<const std::vector<uint8_t>>& SceneRenderer::Chart() {
  if (chart_ == nullptr) {
    chart_ = std::make_shared<const std::vector<uint8_t>>(DrawChart(*model_, layout_));
  }
  return chart_;
}

void SceneRenderer::Prepare() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (model_->scene != Scene::kRamp) Chart();
  if (frame_bytes_.empty()) {
    // Zeros: every page mapped here.
    frame_bytes_.resize(static_cast<size_t>(model_->width) * static_cast<size_t>(model_->height) *
                        static_cast<size_t>(BytesPerSample(model_->sensor_bits)));
  }
}

std::shared_ptr<const SceneRenderer::Readout> SceneRenderer::StaticReadout(
    const CaptureSettings& capture) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (readout_ != nullptr && SameCapture(readout_->capture, capture)) return readout_;
  auto readout = std::make_shared<Readout>();
  readout->capture = capture;
  readout->chart = Chart();
  const Geometry g = GeometryOf(*model_, capture);
  readout->brightness = BrightnessTable(g, capture.brightness);
  const int bytes_per_sample = BytesPerSample(g.bits);
  const uint8_t* chart = chart_->data();
  const bool inside = int64_t{g.offset_x} + g.width <= model_->width &&
                      int64_t{g.offset_y} + g.height <= model_->height;
  const bool as_it_stands = !g.binned && capture.brightness == 1.0;
  if (as_it_stands && g.offset_x == 0 && g.offset_y == 0 && g.width == model_->width &&
      g.height == model_->height) {
    readout->samples = chart;
    readout_ = readout;
    return readout_;
  }
  readout->bytes.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height) *
                        static_cast<size_t>(bytes_per_sample));
  readout->samples = readout->bytes.data();
  if (as_it_stands && inside) {
    // The region as it stands on the sensor: whole rows of the chart.
    const size_t row_bytes = static_cast<size_t>(g.width) * bytes_per_sample;
    for (int32_t y = 0; y < g.height; ++y) {
      const size_t from = (static_cast<size_t>(g.offset_y + y) * model_->width + g.offset_x) *
                          static_cast<size_t>(bytes_per_sample);
      std::memcpy(readout->bytes.data() + static_cast<size_t>(y) * row_bytes, chart + from,
                  row_bytes);
    }
  } else {
    const int32_t width = model_->width;
    const int32_t bits = g.bits;
    ReadOut(
        g, readout->brightness,
        [&](int32_t x, int32_t y) { return RawSample(chart, width, bits, x, y); },
        readout->bytes.data(), 0, g.width, 0, g.height);
  }
  readout_ = readout;
  return readout_;
}

void SceneRenderer::Render(const CaptureSettings& capture, uint32_t number, RawFrame& frame) {
  RenderScene(capture, number, frame);
  noise_.Apply(number, frame.width, frame.height, frame.bytes.data());
}

void SceneRenderer::RenderScene(const CaptureSettings& capture, uint32_t number, RawFrame& frame) {
  const Geometry g = GeometryOf(*model_, capture);
  frame.number = number;
  frame.bits = g.bits;
  frame.bayer = g.bayer;
  frame.media_type = MediaTypeCode(g.bayer, g.bits);
  frame.width = g.width;
  frame.height = g.height;
  const size_t bytes = static_cast<size_t>(g.width) * static_cast<size_t>(g.height) *
                       static_cast<size_t>(BytesPerSample(g.bits));
  if (frame.bytes.capacity() < bytes) {
    // A frame's first use: the storage made ahead, when there is one.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!frame_bytes_.empty()) {
      frame.bytes = std::move(frame_bytes_);
      frame_bytes_ = std::vector<uint8_t>();
    }
  }
  frame.bytes.resize(bytes);

  if (model_->scene == Scene::kRamp) {
    uint32_t levels[256];
    for (uint32_t level = 0; level < 256; ++level) {
      levels[level] = SensorSample(static_cast<uint8_t>(level), g.bits, 1.0);
    }
    ReadOut(
        g, BrightnessTable(g, capture.brightness),
        [&](int32_t x, int32_t y) { return levels[RampLevel(x, y, number)]; }, frame.bytes.data(),
        0, g.width, 0, g.height);
    return;
  }

  const std::shared_ptr<const Readout> readout = StaticReadout(capture);
  std::memcpy(frame.bytes.data(), readout->samples, frame.bytes.size());
  const Rect& box = layout_.box;
  if (box.empty()) return;
  // Only the frame-number box changes from frame to frame.
  std::vector<uint16_t> patch;
  RenderFrameBox(layout_, g.bayer, number, patch);
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  AffectedSpan(box.x, box.right(), g.offset_x, g.width, g.binned, x0, x1);
  AffectedSpan(box.y, box.bottom(), g.offset_y, g.height, g.binned, y0, y1);
  if (x0 >= x1 || y0 >= y1) return;
  const uint8_t* chart = readout->chart->data();
  const int32_t width = model_->width;
  ReadOut(
      g, readout->brightness,
      [&](int32_t x, int32_t y) {
        if (box.Contains(x, y)) {
          return static_cast<uint32_t>(
              patch[static_cast<size_t>(y - box.y) * box.width + (x - box.x)]);
        }
        return RawSample(chart, width, g.bits, x, y);
      },
      frame.bytes.data(), x0, x1, y0, y1);
}

}  // namespace kssim
