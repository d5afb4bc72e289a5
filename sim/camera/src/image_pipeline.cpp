#include "sim/camera/src/image_pipeline.h"

#include <algorithm>

#include "camlib/camera_types.h"
#include "sim/camera/src/test_pattern.h"

namespace kssim {
namespace {

struct Rgb {
  uint32_t r, g, b;
};

// Superpixel demosaic: every pixel of a 2 x 2 RGGB cell takes the cell's red, the mean of its
// two greens and its blue. Cells cut by the frame edge reuse the samples they have.
Rgb Demosaic(const uint8_t* raw, const RawLayout& layout, int32_t x, int32_t y) {
  const int32_t x0 = x & ~1;
  const int32_t y0 = y & ~1;
  const int32_t x1 = std::min(x0 + 1, layout.width - 1);
  const int32_t y1 = std::min(y0 + 1, layout.height - 1);
  auto at = [&](int32_t sx, int32_t sy) {
    return RawSample(raw, layout.width, layout.bits, sx, sy);
  };
  return {at(x0, y0), (at(x1, y0) + at(x0, y1)) / 2, at(x1, y1)};
}

uint32_t ApplyGain(uint32_t value, int32_t gain, uint32_t full) {
  const uint64_t scaled =
      static_cast<uint64_t>(value) * static_cast<uint64_t>(std::max(gain, 0)) / 100;
  return static_cast<uint32_t>(std::min<uint64_t>(scaled, full));
}

// Integer luma whose weights sum to 256, so equal channels give back their value.
uint32_t Luma(const Rgb& c) {
  return (77 * c.r + 150 * c.g + 29 * c.b + 128) >> 8;
}

uint8_t To8(uint32_t value, int32_t bits) {
  return static_cast<uint8_t>(value >> (bits - 8));
}

// Full 16-bit range: the sample's bits replicated into the low bits.
uint16_t To16(uint32_t value, int32_t bits) {
  uint32_t wide = value << (16 - bits);
  for (int32_t filled = bits; filled < 16; filled += bits) wide |= wide >> filled;
  return static_cast<uint16_t>(wide);
}

}  // namespace

bool IsOutputFormat(uint32_t format) {
  return format == kOutputGray8 || format == kOutputGray16 || format == kOutputBgr24;
}

int OutputBytesPerPixel(uint32_t format) {
  return MediaTypeBitsPerPixel(format) / 8;
}

void OutputSize(const RawLayout& layout, const ProcessSettings& settings, int32_t& width,
                int32_t& height) {
  const bool swapped = settings.rotation == 1 || settings.rotation == 3;
  width = swapped ? layout.height : layout.width;
  height = swapped ? layout.width : layout.height;
}

void ProcessFrame(const uint8_t* raw, const RawLayout& layout, const ProcessSettings& settings,
                  uint8_t* out) {
  int32_t out_w = 0;
  int32_t out_h = 0;
  OutputSize(layout, settings, out_w, out_h);
  const uint32_t full = (1u << layout.bits) - 1u;
  const int bytes = OutputBytesPerPixel(settings.output_format);
  const bool gray = settings.output_format != kOutputBgr24 || settings.monochrome;
  const int32_t w = layout.width;
  const int32_t h = layout.height;

  for (int32_t oy = 0; oy < out_h; ++oy) {
    // 24-bit BGR is stored bottom row first.
    const int32_t stored_row = settings.output_format == kOutputBgr24 ? out_h - 1 - oy : oy;
    uint8_t* row = out + static_cast<size_t>(stored_row) * out_w * bytes;
    for (int32_t ox = 0; ox < out_w; ++ox) {
      // Rotation (clockwise) maps the output position back onto the mirrored frame.
      int32_t x = ox;
      int32_t y = oy;
      switch (settings.rotation) {
        case 1:
          x = oy;
          y = h - 1 - ox;
          break;
        case 2:
          x = w - 1 - ox;
          y = h - 1 - oy;
          break;
        case 3:
          x = w - 1 - oy;
          y = ox;
          break;
        default:
          break;
      }
      if (settings.mirror_horizontal) x = w - 1 - x;
      if (settings.mirror_vertical) y = h - 1 - y;

      Rgb c;
      if (layout.bayer) {
        c = Demosaic(raw, layout, x, y);
        c = {ApplyGain(c.r, settings.gain_red, full), ApplyGain(c.g, settings.gain_green, full),
             ApplyGain(c.b, settings.gain_blue, full)};
      } else {
        const uint32_t v = RawSample(raw, w, layout.bits, x, y);
        c = {v, v, v};
      }
      if (gray) {
        const uint32_t l = Luma(c);
        c = {l, l, l};
      }
      if (settings.negative) c = {full - c.r, full - c.g, full - c.b};

      uint8_t* pixel = row + static_cast<size_t>(ox) * bytes;
      if (settings.output_format == kOutputGray8) {
        pixel[0] = To8(c.g, layout.bits);
      } else if (settings.output_format == kOutputGray16) {
        const uint16_t v = To16(c.g, layout.bits);
        pixel[0] = static_cast<uint8_t>(v & 0xFF);
        pixel[1] = static_cast<uint8_t>(v >> 8);
      } else {
        pixel[0] = To8(c.b, layout.bits);
        pixel[1] = To8(c.g, layout.bits);
        pixel[2] = To8(c.r, layout.bits);
      }
    }
  }
}

}  // namespace kssim
