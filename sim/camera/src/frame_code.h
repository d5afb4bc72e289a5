// The frame-number strip: how a 32-bit frame number is laid out as light and dark cells along
// one line, so that it can be read back from a delivered image whatever its orientation.
//
// Along the line, in units of one half-cell of u pixels: a light start run of 4 units, one dark
// unit, then 40 bits (the frame number, most significant bit first, then a CRC-8 of its four
// bytes), each bit two units: light-dark for 1, dark-light for 0. Inside the data no run is
// longer than 2 units, so the start run cannot be mistaken for data, and reading the line the
// wrong way round never finds a start run followed by data.
#pragma once

#include <array>
#include <cstdint>

namespace kssim {

inline constexpr int kFrameCodeStartUnits = 4;
inline constexpr int kFrameCodeGapUnits = 1;
inline constexpr int kFrameCodeBits = 40;
inline constexpr int kFrameCodeDataUnits = 2 * kFrameCodeBits;
// Units from the start run to the end of the data.
inline constexpr int kFrameCodeUnits =
    kFrameCodeStartUnits + kFrameCodeGapUnits + kFrameCodeDataUnits;

// CRC-8 (polynomial x^8 + x^2 + x + 1) of the number's four bytes, most significant first.
uint8_t FrameCodeCheck(uint32_t number);

// Whether each unit of the code is light, start run first.
std::array<bool, kFrameCodeUnits> FrameCodeUnits(uint32_t number);

}  // namespace kssim
