// The camera library output format that matches an instance's colour space and bit depth.
#pragma once

#include <cstdint>

#include "camlib/camera_types.h"

// Three channels: 24-bit BGR (8 bits per channel, whatever is asked). One channel: 8-bit gray up
// to 8 bits per channel, 16-bit gray above, so that 2-byte images hold real 2-byte pixels.
constexpr uint32_t OutputFormatFor(int32_t channels, int32_t bits_per_channel) {
  if (channels == 3) return kOutputBgr24;
  return bits_per_channel > 8 ? kOutputGray16 : kOutputGray8;
}
