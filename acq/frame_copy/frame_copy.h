// Moving converted frames into the planes of the images a grab has just created.
#pragma once

#include <cstdint>

#include "host/host_types.h"

// Copies a gray frame of height rows of width × bits_per_pixel / 8 bytes. Rows in order: one
// block copy; reversed: source row r lands in destination row height − 1 − r.
void CopyFrameRows(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                   int32_t bits_per_pixel, bool reverse_rows);

// The 8-bit gray image of a grab: the frame's rows in order, with 255 delivered as 254, in one
// pass over the frame.
void CopyGray8Frame(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// Splits a frame of blue-green-red pixels, first stored row at the bottom of the picture, into
// the planes red (plane0), green (plane1) and blue (plane2), top row first. The frame size is the
// instance's image width and height. Always answers H_MSG_OK.
Herror ExtractChannelsFromRGB24(FGInstance* fginst, const uint8_t* bgr, uint8_t* plane0,
                                uint8_t* plane1, uint8_t* plane2);
