/*
 * Turns a frame into the figures the page shows: a 256-step histogram and clipped shares per
 * channel, and one focus number. MeasureFrame walks all pixels of each plane, then picks one
 * plane, fits the asked region into it and takes the variance of its Laplacian, which grows with
 * fine detail. Values are brought to an 8-bit scale, so frames of different depths can be
 * compared.
 */
#include "tools/ksacq/view/frame_stats.h"

#include <algorithm>

namespace ksacq {

Region FocusRegion(const PlaneView& plane, const std::optional<Region>& asked) {
  const Region whole{0, 0, plane.width, plane.height};
  if (!asked) return whole;
  // Edges are clamped, not the size: x 600 with width 100 on a 640-pixel plane leaves 600 to 640,
  // a width of 40. The sums are 64-bit so that large requests cannot overflow.
  const int64_t x0 = std::clamp<int64_t>(asked->x, 0, plane.width);
  const int64_t y0 = std::clamp<int64_t>(asked->y, 0, plane.height);
  const int64_t x1 = std::clamp<int64_t>(int64_t{asked->x} + asked->width, 0, plane.width);
  const int64_t y1 = std::clamp<int64_t>(int64_t{asked->y} + asked->height, 0, plane.height);
  // A region wholly outside the plane, or without area, falls back to the whole frame.
  if (x1 <= x0 || y1 <= y0) return whole;
  return Region{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                static_cast<int32_t>(y1 - y0)};
}

double LaplacianVariance(const PlaneView& plane, const Region& region) {
  // The border pixels lack a neighbour and are skipped, so a smaller region has nothing to
  // measure. This also keeps count above zero for the last division. At checks no bounds: the
  // region must lie inside the plane.
  if (region.width < 3 || region.height < 3) return 0.0;
  // Welford's running mean and variance: no second pass, no overflow of a sum of squares.
  double mean = 0.0;
  double m2 = 0.0;
  int64_t count = 0;
  const double scale = 255.0 / plane.MaxValue();
  for (int64_t y = region.y + 1; y < int64_t{region.y} + region.height - 1; ++y) {
    for (int64_t x = region.x + 1; x < int64_t{region.x} + region.width - 1; ++x) {
      // Signed arithmetic, since At returns unsigned values and the sum is negative at a bright
      // spot. A flat area gives 0.
      const int64_t sum = int64_t{plane.At(x - 1, y)} + plane.At(x + 1, y) + plane.At(x, y - 1) +
                          plane.At(x, y + 1) - 4 * int64_t{plane.At(x, y)};
      const double laplacian = static_cast<double>(sum) * scale;
      ++count;
      const double delta = laplacian - mean;
      mean += delta / static_cast<double>(count);
      // Uses the distance to the mean both before and after its update; the order of these lines
      // matters.
      m2 += delta * (laplacian - mean);
    }
  }
  return m2 / static_cast<double>(count);
}

FrameStats MeasureFrame(const FramePlanes& planes, const std::optional<Region>& focus_region) {
  FrameStats stats;
  static const char* const kColourNames[] = {"red", "green", "blue"};
  for (size_t index = 0; index < planes.size(); ++index) {
    const PlaneView& plane = planes[index];
    ChannelStats channel;
    channel.name = planes.size() == 3 ? kColourNames[index] : "gray";
    const uint32_t top = plane.MaxValue();
    const int shift = plane.bits > 8 ? plane.bits - 8 : 0;
    const int64_t pixels = int64_t{plane.width} * plane.height;
    int64_t dark = 0;
    int64_t bright = 0;
    for (int64_t y = 0; y < plane.height; ++y) {
      for (int64_t x = 0; x < plane.width; ++x) {
        // A value beyond the significant bits counts as the top one.
        const uint32_t level = std::min(plane.At(x, y), top);
        // Spreads every depth over 256 bins: 12-bit 4095 shifts by 4 to bin 255, and 4-bit 7
        // becomes 7 * 255 / 15 = 119.
        ++channel.bins[plane.bits >= 8 ? level >> shift : level * 255 / top];
        dark += level == 0 ? 1 : 0;
        bright += level == top ? 1 : 0;
      }
    }
    if (pixels > 0) {
      channel.clipped_dark = static_cast<double>(dark) / static_cast<double>(pixels);
      channel.clipped_bright = static_cast<double>(bright) / static_cast<double>(pixels);
    }
    stats.channels.push_back(channel);
  }
  if (planes.empty()) return stats;
  // Focus comes from green in a colour frame, otherwise from the first plane.
  const PlaneView& focus_plane = planes.size() == 3 ? planes[1] : planes.front();
  stats.region = FocusRegion(focus_plane, focus_region);
  stats.focus = LaplacianVariance(focus_plane, stats.region);
  return stats;
}

}  // namespace ksacq
