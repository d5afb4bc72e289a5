/*
 * Turns a frame number into its light and dark cells: the check byte goes below the number, and
 * the 40-bit word is written out after the start run, highest bit first.
 */
#include "sim/camera/src/frame_code.h"

namespace kssim {

uint8_t FrameCodeCheck(uint32_t number) {
  uint8_t crc = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    crc ^= static_cast<uint8_t>(number >> shift);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }
  }
  return crc;
}

std::array<bool, kFrameCodeUnits> FrameCodeUnits(uint32_t number) {
  std::array<bool, kFrameCodeUnits> units{};
  for (int i = 0; i < kFrameCodeStartUnits; ++i) units[i] = true;
  const uint64_t word = static_cast<uint64_t>(number) << 8 | FrameCodeCheck(number);
  // Skipping the gap leaves it dark, as units{} set it.
  int at = kFrameCodeStartUnits + kFrameCodeGapUnits;
  for (int bit = kFrameCodeBits - 1; bit >= 0; --bit) {
    const bool one = (word >> bit & 1) != 0;
    units[at++] = one;
    units[at++] = !one;
  }
  return units;
}

}  // namespace kssim
