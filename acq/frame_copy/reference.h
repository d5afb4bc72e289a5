// Plain byte-by-byte forms of the frame copies: the yardstick for the fast paths, and the path
// taken where no vector instructions are available.
#pragma once

#include <cstdint>

namespace frame_copy_reference {

void CopyFrameRows(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                   int32_t bits_per_pixel, bool reverse_rows);

void CopyGray8Frame(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// All three planes in one pass over the frame.
void ExtractChannelsOnePass(const uint8_t* bgr, int32_t width, int32_t height, uint8_t* plane0,
                            uint8_t* plane1, uint8_t* plane2);

// One plane per pass over the frame: red, then green, then blue.
void ExtractChannelsThreePasses(const uint8_t* bgr, int32_t width, int32_t height, uint8_t* plane0,
                                uint8_t* plane1, uint8_t* plane2);

}  // namespace frame_copy_reference
