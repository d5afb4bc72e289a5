// Reading the frame number back from a delivered image: the strip of the chart (frame_code.h)
// is looked for along rows and columns, read both ways and in both polarities, so that any
// mirror, rotation or negative of the picture reads alike. Lines near the picture's edges are
// tried first, where the strip of a full frame lies.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "sim/camera/sim_control.h"
#include "sim/camera/src/frame_code.h"

using namespace kssim;

namespace {

struct Run {
  bool light;
  int32_t length;
};

// The smallest unit the reader accepts, in pixels: half the unit of a strip binned 2 x 2.
constexpr double kMinUnit = 1.5;
// How far a run may be from a whole number of units.
constexpr double kUnitTolerance = 0.45;

class Plane {
 public:
  Plane(const uint8_t* pixels, int32_t width, int32_t height, int bytes_per_pixel)
      : pixels_(pixels), width_(width), height_(height), bytes_(bytes_per_pixel) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint32_t At(int32_t x, int32_t y) const {
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width_) + x;
    if (bytes_ == 1) return pixels_[index];
    uint16_t value;
    std::memcpy(&value, pixels_ + 2 * index, sizeof value);
    return value;
  }

 private:
  const uint8_t* pixels_;
  int32_t width_;
  int32_t height_;
  int bytes_;
};

// The light and dark runs of one line, split at the middle of its darkest and lightest
// samples; false for a line of one value.
template <typename Sample>
bool LineRuns(const Sample& sample, int32_t length, std::vector<Run>& runs) {
  uint32_t lowest = std::numeric_limits<uint32_t>::max();
  uint32_t highest = 0;
  for (int32_t i = 0; i < length; ++i) {
    const uint32_t v = sample(i);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  if (highest <= lowest) return false;
  const uint32_t threshold = lowest + (highest - lowest + 1) / 2;
  runs.clear();
  for (int32_t i = 0; i < length; ++i) {
    const bool light = sample(i) >= threshold;
    if (runs.empty() || runs.back().light != light) {
      runs.push_back({light, 1});
    } else {
      ++runs.back().length;
    }
  }
  return true;
}

// Looks for a start run followed by valid data, reading the runs in one direction and
// polarity.
bool DecodeRuns(const std::vector<Run>& runs, bool reverse, bool inverted, uint32_t& number) {
  const auto n = static_cast<int32_t>(runs.size());
  auto run = [&](int32_t k) {
    const Run& r = runs[static_cast<size_t>(reverse ? n - 1 - k : k)];
    return Run{r.light != inverted, r.length};
  };
  constexpr int kAfterStart = kFrameCodeGapUnits + kFrameCodeDataUnits;
  for (int32_t k = 0; k < n; ++k) {
    const Run start = run(k);
    if (!start.light) continue;
    const double unit = start.length / static_cast<double>(kFrameCodeStartUnits);
    if (unit < kMinUnit) continue;
    // A start run follows a dark quiet zone, unless the picture begins with it.
    if (k > 0 && run(k - 1).length < 1.5 * unit) continue;
    std::array<bool, kAfterStart> units{};
    int count = 0;
    bool valid = true;
    for (int32_t j = k + 1; j < n && count < kAfterStart && valid; ++j) {
      const Run r = run(j);
      const double exact = r.length / unit;
      const auto whole = static_cast<int>(std::lround(exact));
      // Inside the data no run is longer than two units; the last may run on into the margin.
      const bool last = count + whole >= kAfterStart;
      if (whole < 1 || (!last && (whole > 2 || std::fabs(exact - whole) > kUnitTolerance))) {
        valid = false;
        break;
      }
      for (int i = 0; i < whole && count < kAfterStart; ++i)
        units[static_cast<size_t>(count++)] = r.light;
    }
    if (!valid || count < kAfterStart || units[0]) continue;
    uint64_t word = 0;
    for (int bit = 0; bit < kFrameCodeBits && valid; ++bit) {
      const bool first = units[static_cast<size_t>(1 + 2 * bit)];
      const bool second = units[static_cast<size_t>(2 + 2 * bit)];
      valid = first != second;
      word = word << 1 | (first ? 1u : 0u);
    }
    if (!valid) continue;
    const auto candidate = static_cast<uint32_t>(word >> 8);
    if (FrameCodeCheck(candidate) != static_cast<uint8_t>(word & 0xFF)) continue;
    number = candidate;
    return true;
  }
  return false;
}

template <typename Sample>
bool ReadLine(const Sample& sample, int32_t length, std::vector<Run>& runs, uint32_t& number) {
  if (!LineRuns(sample, length, runs)) return false;
  for (const bool reverse : {false, true}) {
    for (const bool inverted : {false, true}) {
      if (DecodeRuns(runs, reverse, inverted, number)) return true;
    }
  }
  return false;
}

int ReadFrameNumber(const void* pixels, int width, int height, int bytes_per_pixel,
                    uint32_t* number) {
  const Plane plane(static_cast<const uint8_t*>(pixels), width, height, bytes_per_pixel);
  std::vector<Run> runs;
  uint32_t found = 0;
  auto row = [&](int32_t y) {
    return ReadLine([&](int32_t i) { return plane.At(i, y); }, width, runs, found);
  };
  auto column = [&](int32_t x) {
    return ReadLine([&](int32_t i) { return plane.At(x, i); }, height, runs, found);
  };
  // Lines by their distance from the nearest edge: the strip of a full frame lies near one.
  const int32_t deepest = std::max((width + 1) / 2, (height + 1) / 2);
  for (int32_t d = 0; d < deepest; ++d) {
    const bool hit = (d < height && row(d)) || (height - 1 - d > d && row(height - 1 - d)) ||
                     (d < width && column(d)) || (width - 1 - d > d && column(width - 1 - d));
    if (hit) {
      *number = found;
      return 0;
    }
  }
  return -1;
}

}  // namespace

int KsSimReadFrameNumber(const void* pixels, int width, int height, int bytes_per_pixel,
                         uint32_t* number) {
  if (pixels == nullptr || number == nullptr || width <= 0 || height <= 0 ||
      (bytes_per_pixel != 1 && bytes_per_pixel != 2)) {
    return -1;
  }
  // Nothing thrown here leaves through the C function: without memory for its runs, the frame
  // has no number that can be read.
  try {
    return ReadFrameNumber(pixels, width, height, bytes_per_pixel, number);
  } catch (...) {
    return -1;
  }
}
