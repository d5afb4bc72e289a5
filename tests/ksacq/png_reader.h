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

// What a reader may forgive: every chunk's CRC (libpng drops an ancillary chunk such as sBIT
// whose CRC is wrong, and reads on), and the image data of all IDAT chunks as one zlib stream
// that inflates, checksum and all, to exactly `expected_bytes` (the filtered rows) and ends
// where they end, with nothing after IEND. Empty when all is right, else what is wrong.
std::string CheckPngStream(const std::string& path, size_t expected_bytes);

}  // namespace kscli
