/*
 * Works out the test chart's colour at a sensor pixel and draws the frame-number box. LayoutChart
 * fixes the positions for a sensor size and bit depth; ChartRowAt reduces a row to the facts its
 * colours depend on, and ChartColor combines layout, row and column. ChartColor leaves the box
 * black because its content changes with the frame number; RenderFrameBox supplies it separately
 * as samples. No state is kept between calls, but a ChartRow is meaningful only with the layout it
 * was made from.
 */
#include "sim/camera/src/chart.h"

#include <algorithm>
#include <array>
#include <string>

#include "sim/camera/src/frame_code.h"

namespace kssim {
namespace {

constexpr int32_t kMargin = 8;
constexpr int32_t kTickSpacing = 100;
constexpr int32_t kTickLength = 12;
constexpr int32_t kLongTickLength = 24;  // every fifth tick
constexpr int32_t kCrossArm = 6;

// Rows of a 5 x 7 font, the leftmost pixel in bit 4.
constexpr std::array<std::array<uint8_t, 7>, 10> kDigitFont = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};
constexpr int32_t kFontWidth = 5;
constexpr int32_t kFontHeight = 7;
constexpr int32_t kDigitAdvance = 6;

// Colour bars by their channels: white, yellow, cyan, green, magenta, red, blue, black.
constexpr std::array<std::array<bool, 3>, 8> kBars = {{
    {true, true, true},
    {true, true, false},
    {false, true, true},
    {false, true, false},
    {true, false, true},
    {true, false, false},
    {false, false, true},
    {false, false, false},
}};

int32_t Even(int32_t v) {
  return v & ~1;
}

// The box with the strip and the digits for a strip unit u; its size in pixels.
int32_t BoxWidth(int32_t unit) {
  // Rounded up to a multiple of 8, which keeps the box's right edge on an even column.
  return ((kFrameCodeUnits + 4) * unit + 7) & ~7;  // 2 units of dark on either side
}
int32_t BoxHeight(int32_t unit) {
  // From the top: 2 units dark, 2 of strip, 2 dark, 3.5 of digits, 2.5 dark. PlaceBox uses the
  // same offsets, so change both together.
  return 12 * unit;
}

void PlaceBox(ChartLayout& layout) {
  const int32_t beside_x = layout.mark.empty() ? kMargin : layout.mark.right() + kMargin;
  const int32_t below_y = layout.mark.empty() ? kMargin : layout.mark.bottom() + kMargin;
  // Tries the large unit in both places before the small one, so a box below the mark at unit 8
  // wins over one beside it at unit 4. If nothing fits with its margin, the box stays empty and
  // unit stays 0.
  for (const int32_t unit : {8, 4}) {
    const int32_t w = BoxWidth(unit);
    const int32_t h = BoxHeight(unit);
    const Rect places[] = {{beside_x, kMargin, w, h}, {kMargin, below_y, w, h}};
    for (const Rect& place : places) {
      if (place.right() + kMargin <= layout.width && place.bottom() + kMargin <= layout.height) {
        layout.box = place;
        layout.unit = unit;
        layout.strip = {place.x + 2 * unit, place.y + 2 * unit, kFrameCodeUnits * unit, 2 * unit};
        layout.digit_scale = unit / 2;
        // Room for ten digits, the most a 32-bit frame number has. At unit 8 a font pixel is 4
        // sensor pixels, so the area is 240 x 28.
        layout.digits = {place.x + 2 * unit, place.y + 6 * unit, 10 * kDigitAdvance * unit / 2,
                         kFontHeight * unit / 2};
        return;
      }
    }
  }
}

// Whether a coordinate lies on the arm of a cross: within the arm's reach of a grid line; the
// grid line it belongs to.
bool NearGridLine(int32_t v, int32_t& grid) {
  const int32_t below = v / kTickSpacing * kTickSpacing;
  const int32_t above = below + kTickSpacing;
  if (v - below < 2 + kCrossArm) {
    grid = below;
    return true;
  }
  if (above - v <= kCrossArm) {
    grid = above;
    return true;
  }
  return false;
}

int32_t TickLength(int32_t grid) {
  return (grid / kTickSpacing) % 5 == 0 ? kLongTickLength : kTickLength;
}

bool OnTickOrCross(const ChartRow& row, int32_t x) {
  const int32_t gx = x / kTickSpacing * kTickSpacing;
  // Ticks along the top and left edges, two pixels wide.
  if (x - gx < 2 &&
      (row.top_ticks == ChartRow::kAllTicks ||
       (row.top_ticks == ChartRow::kLongTicks && TickLength(gx) == kLongTickLength))) {
    return true;
  }
  if (x < row.left_tick) return true;
  // Crosses around every grid point: arms from -6 to +7 about the 2-pixel line.
  int32_t cx = 0;
  if (row.cross == ChartRow::kNoCross || !NearGridLine(x, cx) || cx == 0) return false;
  const bool on_vertical = x - cx >= 0 && x - cx < 2;
  return on_vertical || row.cross == ChartRow::kCrossBar;
}

ChartRow::Mark MarkRow(const Rect& mark, int32_t y) {
  if (y < mark.y || y >= mark.bottom()) return ChartRow::kNoMark;
  const int32_t s = mark.width;
  const int32_t v = y - mark.y;
  // Sizes are rounded to even to keep to the colour-filter cells. For a mark of 80: inset 10, bar
  // 16, middle 32, so the top bar takes rows 10 to 25 and the middle bar rows 32 to 47.
  // OnMarkStroke must use the same inset.
  const int32_t inset = Even(s / 8);
  const int32_t bar = Even(s / 5);
  const int32_t middle = Even(s / 2 - bar / 2);
  if (v < inset || v >= s - inset) return ChartRow::kMarkBlank;
  if (v < inset + bar) return ChartRow::kMarkTopBar;
  if (v >= middle && v < middle + bar) return ChartRow::kMarkMiddleBar;
  return ChartRow::kMarkStem;
}

bool OnMarkStroke(const Rect& mark, ChartRow::Mark row, int32_t x) {
  const int32_t s = mark.width;
  const int32_t u = x - mark.x;
  const int32_t inset = Even(s / 8);
  const int32_t stem = Even(s / 4);
  if (row == ChartRow::kMarkBlank || u < inset) return false;
  if (u < inset + stem) return true;                                // the stem
  if (row == ChartRow::kMarkTopBar) return u < s - inset;           // the top bar
  if (row == ChartRow::kMarkMiddleBar) return u < Even(s * 5 / 8);  // the shorter middle bar
  return false;
}

}  // namespace

ChartLayout LayoutChart(int32_t width, int32_t height, int32_t bits) {
  ChartLayout layout;
  layout.width = width;
  layout.height = height;
  layout.full = (1u << bits) - 1u;
  const int32_t shorter = std::min(width, height);
  if (shorter >= 48) {
    // A sixth of the shorter side, cut to a multiple of 8: 480 gives 80. The minimum of 32 plus
    // both margins is 48, hence the limit above.
    const int32_t side = std::clamp(shorter / 6 & ~7, 32, 256);
    layout.mark = {kMargin, kMargin, side, side};
  }
  PlaceBox(layout);
  int32_t top = 0;
  if (!layout.mark.empty()) top = layout.mark.bottom() + kMargin;
  if (!layout.box.empty()) top = std::max(top, layout.box.bottom() + kMargin);

  // The ramp: R stripes of ceil(levels / R) levels each, with R the fewest that let a stripe's
  // levels fit its cells (one level per 2 x 2 cell at least).
  const uint64_t levels = uint64_t{layout.full} + 1;
  const int64_t cells = std::max(width / 2, 1);
  // Rounded up: 12 bits on 640 columns is 4096 levels over 320 cells, so 13 stripes of 316 levels.
  // As 316 does not exceed 320, no level within a stripe is skipped.
  const auto stripes = static_cast<int32_t>((levels + cells - 1) / cells);
  const int32_t wanted = std::max(Even(height / 8), 2 * stripes);
  // Caps the ramp at what is left under the mark and the box, so it never runs up into them.
  const int32_t room = std::max(Even(height - top), 0);
  const int32_t ramp_height = std::min(wanted, room);
  layout.ramp_top = height - ramp_height;
  layout.ramp_stripes = stripes;
  layout.ramp_stripe_height = std::max(2, Even(ramp_height / stripes));
  layout.ramp_levels_per_stripe = static_cast<uint32_t>((levels + stripes - 1) / stripes);

  layout.bars_top = top;
  // Without room for bars the range becomes empty rather than negative.
  layout.bars_bottom = std::max(top, layout.ramp_top - kMargin);
  return layout;
}

ChartRow ChartRowAt(const ChartLayout& layout, int32_t y) {
  ChartRow row;
  row.in_box = y >= layout.box.y && y < layout.box.bottom();
  row.mark = MarkRow(layout.mark, y);
  if (y >= layout.ramp_top) {
    row.ramp_stripe =
        std::min((y - layout.ramp_top) / layout.ramp_stripe_height, layout.ramp_stripes - 1);
  }
  row.in_bars = y >= layout.bars_top && y < layout.bars_bottom;
  row.top_ticks = y < kTickLength       ? ChartRow::kAllTicks
                  : y < kLongTickLength ? ChartRow::kLongTicks
                                        : ChartRow::kNoTicks;
  const int32_t gy = y / kTickSpacing * kTickSpacing;
  if (y - gy < 2) row.left_tick = TickLength(gy);
  int32_t cy = 0;
  if (NearGridLine(y, cy) && cy != 0) {
    row.cross = y - cy >= 0 && y - cy < 2 ? ChartRow::kCrossBar : ChartRow::kCrossArm;
  }
  return row;
}

Rgb ChartColor(const ChartLayout& layout, const ChartRow& row, int32_t x) {
  const uint32_t full = layout.full;
  // The order of the tests is the drawing order: box, mark and ramp return first, so ticks and
  // crosses show only on bars and background.
  if (row.in_box && x >= layout.box.x && x < layout.box.right()) return {};
  if (row.mark != ChartRow::kNoMark && x >= layout.mark.x && x < layout.mark.right()) {
    return OnMarkStroke(layout.mark, row.mark, x) ? Rgb{full, full, full} : Rgb{};
  }
  if (row.ramp_stripe >= 0) {
    const int32_t cells = std::max(layout.width / 2, 1);
    // The clamp gives the last column of an odd width the cell before it: at width 641, x 640 uses
    // cell 319.
    const uint32_t cell = static_cast<uint32_t>(std::min(x / 2, cells - 1));
    const uint32_t per = layout.ramp_levels_per_stripe;
    const uint64_t level = uint64_t{static_cast<uint32_t>(row.ramp_stripe)} * per +
                           uint64_t{cell} * per / static_cast<uint32_t>(cells);
    // Rounding the levels per stripe up can overshoot at the end: in the 12-bit example the last
    // cell comes to 12 * 316 + 315 = 4107, held at 4095.
    const auto v = static_cast<uint32_t>(std::min<uint64_t>(level, full));
    return {v, v, v};
  }
  Rgb colour{full / 4, full / 4, full / 4};
  if (row.in_bars) {
    // Bar k starts at the even column at or below k/8 of the width.
    auto edge = [&](int32_t k) {
      return Even(static_cast<int32_t>(int64_t{k} * layout.width / 8));
    };
    int32_t bar = std::min(static_cast<int32_t>(int64_t{x} * 8 / layout.width), 7);
    // The division finds the bar by its exact edge, but edges are rounded down to even. At width
    // 650 bar 1 starts at 80, not 81.25, so columns 80 and 81 are moved on from bar 0.
    if (bar < 7 && x >= edge(bar + 1)) ++bar;
    const auto& on = kBars[static_cast<size_t>(bar)];
    colour = {on[0] ? full : 0, on[1] ? full : 0, on[2] ? full : 0};
  }
  if (OnTickOrCross(row, x)) {
    // Ticks contrast with what they are drawn on.
    return ChartLuma(colour) > full / 2 ? Rgb{} : Rgb{full, full, full};
  }
  return colour;
}

void RenderFrameBox(const ChartLayout& layout, bool bayer, uint32_t number,
                    std::vector<uint16_t>& samples) {
  const Rect& box = layout.box;
  // Clears what an earlier frame left in the buffer; for an empty box it ends up with no samples.
  samples.assign(static_cast<size_t>(box.width) * static_cast<size_t>(box.height), 0);
  if (box.empty()) return;
  const Rgb white{layout.full, layout.full, layout.full};
  auto paint = [&](int32_t x, int32_t y) {  // sensor coordinates inside the box
    // Indexed from the box's corner, while the colour-filter site follows from the sensor
    // coordinates.
    samples[static_cast<size_t>(y - box.y) * box.width + (x - box.x)] =
        static_cast<uint16_t>(SiteSample(white, bayer, x, y));
  };
  const auto units = FrameCodeUnits(number);
  for (int32_t k = 0; k < kFrameCodeUnits; ++k) {
    if (!units[static_cast<size_t>(k)]) continue;
    for (int32_t y = layout.strip.y; y < layout.strip.bottom(); ++y) {
      for (int32_t x = layout.strip.x + k * layout.unit; x < layout.strip.x + (k + 1) * layout.unit;
           ++x) {
        paint(x, y);
      }
    }
  }
  const std::string text = std::to_string(number);
  const int32_t s = layout.digit_scale;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto& glyph = kDigitFont[static_cast<size_t>(text[i] - '0')];
    const int32_t left = layout.digits.x + static_cast<int32_t>(i) * kDigitAdvance * s;
    for (int32_t row = 0; row < kFontHeight; ++row) {
      for (int32_t col = 0; col < kFontWidth; ++col) {
        if ((glyph[static_cast<size_t>(row)] >> (kFontWidth - 1 - col) & 1) == 0) continue;
        for (int32_t y = 0; y < s; ++y) {
          for (int32_t x = 0; x < s; ++x) paint(left + col * s + x, layout.digits.y + row * s + y);
        }
      }
    }
  }
}

}  // namespace kssim
