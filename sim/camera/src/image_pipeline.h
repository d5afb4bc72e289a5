// Image processing: a raw frame into the output format, with the camera's orientation and
// colour settings applied.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kssim {

struct RawLayout {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 8;
  bool bayer = false;
};

struct ProcessSettings {
  uint32_t output_format = 0;  // kOutputGray8, kOutputGray16 or kOutputBgr24
  bool mirror_horizontal = false;
  bool mirror_vertical = false;
  int32_t rotation = 0;  // 0..3: 0, 90, 180, 270 degrees clockwise
  bool monochrome = false;
  bool negative = false;
  int32_t gain_red = 100;  // white balance, hundredths
  int32_t gain_green = 100;
  int32_t gain_blue = 100;
};

bool IsOutputFormat(uint32_t format);
int OutputBytesPerPixel(uint32_t format);

// Output size after rotation.
void OutputSize(const RawLayout& layout, const ProcessSettings& settings, int32_t& width,
                int32_t& height);

// Writes exactly width x height x bytes-per-pixel bytes of the output size into out.
// Gray rows are stored top row first; 24-bit BGR rows bottom row first.
void ProcessFrame(const uint8_t* raw, const RawLayout& layout, const ProcessSettings& settings,
                  uint8_t* out);

}  // namespace kssim
