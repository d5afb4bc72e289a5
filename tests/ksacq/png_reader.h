// Decodes a PNG file with libpng, for checking what ksacq wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kscli {

struct DecodedPng {
  bool ok = false;
  std::string error;
  uint32_t width = 0;
  uint32_t height = 0;
  int bit_depth = 0;
  int channels = 0;               // 1 gray, 3 RGB
  std::vector<uint16_t> samples;  // row after row, channels interleaved, 8- or 16-bit values

  uint16_t At(uint32_t x, uint32_t y, int channel = 0) const {
    return samples[(static_cast<size_t>(y) * width + x) * static_cast<size_t>(channels) +
                   static_cast<size_t>(channel)];
  }
};

DecodedPng ReadPng(const std::string& path);

}  // namespace kscli
