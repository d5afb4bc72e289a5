// The test chart, the default scene of a simulated camera, laid out in sensor coordinates:
//
//   - an orientation mark, a white "F" on black, in the top-left corner: no rotation or mirror
//     of it looks like another;
//   - beside it (or below it on a narrow sensor) a black box with the frame number, once as a
//     machine-readable strip (see frame_code.h) and once as decimal digits;
//   - eight colour bars, white, yellow, cyan, green, magenta, red, blue, black, each channel 0
//     or the sensor's full value;
//   - at the bottom a neutral ramp in horizontal stripes that together reach every level of the
//     sensor's bit depth;
//   - tick marks every 100 pixels along the top and left edges (longer every 500) and a small
//     cross at every 100-pixel grid point, so that a region shows where it was cut;
//   - a dark gray background (a quarter of the full value).
//
// Every element is constant over the 2 x 2 cells of the colour filter (edges at even
// coordinates), so a colour sensor's demosaiced picture shows the chart's own colours.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

namespace kssim {

struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  int32_t right() const { return x + width; }
  int32_t bottom() const { return y + height; }
  bool Contains(int32_t px, int32_t py) const {
    return px >= x && px < right() && py >= y && py < bottom();
  }
};

struct ChartLayout {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t full = 255;  // the sensor's largest sample
  Rect mark;            // empty on a sensor below 48 pixels either way
  Rect box;             // frame-number box; empty when the sensor has no room for it
  int32_t unit = 0;     // strip unit in pixels: 8, or 4 on a sensor narrower than 728
  Rect strip;
  Rect digits;  // where the first digit starts; one digit is 5 x 7 font pixels
  int32_t digit_scale = 0;
  int32_t bars_top = 0;  // colour bars from here to bars_bottom (none when equal)
  int32_t bars_bottom = 0;
  int32_t ramp_top = 0;  // the ramp from here to the bottom
  int32_t ramp_stripes = 1;
  int32_t ramp_stripe_height = 2;
  uint32_t ramp_levels_per_stripe = 1;
};

ChartLayout LayoutChart(int32_t width, int32_t height, int32_t bits);

struct Rgb {
  uint32_t r = 0;
  uint32_t g = 0;
  uint32_t b = 0;
};

// All that the chart's colours along sensor row y depend on: rows with the same ChartRow have
// the same colours, so a row need be worked out only once.
struct ChartRow {
  enum Mark : uint8_t { kNoMark, kMarkBlank, kMarkTopBar, kMarkMiddleBar, kMarkStem };
  enum TopTicks : uint8_t { kNoTicks, kLongTicks, kAllTicks };
  enum Cross : uint8_t { kNoCross, kCrossArm, kCrossBar };  // a vertical arm, or the bar across

  bool in_box = false;
  Mark mark = kNoMark;
  int32_t ramp_stripe = -1;  // -1 above the ramp
  bool in_bars = false;
  TopTicks top_ticks = kNoTicks;
  int32_t left_tick = 0;  // length of the tick along the left edge on this row; 0 for none
  Cross cross = kNoCross;

  auto operator<=>(const ChartRow&) const = default;
};

ChartRow ChartRowAt(const ChartLayout& layout, int32_t y);

// The chart's colour at a sensor pixel of a row, without the frame number (the box is black).
Rgb ChartColor(const ChartLayout& layout, const ChartRow& row, int32_t x);
inline Rgb ChartColor(const ChartLayout& layout, int32_t x, int32_t y) {
  return ChartColor(layout, ChartRowAt(layout, y), x);
}

// What a monochrome sensor sees of a colour: the luma that gray processing computes.
inline uint32_t ChartLuma(const Rgb& c) {
  return (77 * c.r + 150 * c.g + 29 * c.b + 128) >> 8;
}

// The sample at a sensor site: the site's colour-filter channel (RGGB) or the luma.
inline uint32_t SiteSample(const Rgb& c, bool bayer, int32_t x, int32_t y) {
  if (!bayer) return ChartLuma(c);
  if ((y & 1) == 0) return (x & 1) == 0 ? c.r : c.g;
  return (x & 1) == 0 ? c.g : c.b;
}

// The box of frame `number` as sensor samples, row after row (box.width x box.height): black,
// with the strip and the digits in white.
void RenderFrameBox(const ChartLayout& layout, bool bayer, uint32_t number,
                    std::vector<uint16_t>& samples);

}  // namespace kssim
