// The Adler-32 checksum that ends a zlib stream, by vector steps where the processor has them.
// The PNG encoder deflates raw and adds the zlib wrapper itself: zlib's own checksum goes a byte
// at a time and took a sixth of the encoding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ksacq {

// The checksum of no bytes.
inline constexpr uint32_t kAdler32Start = 1;

// The checksum `adler` carried on over `size` more bytes.
uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size);

}  // namespace ksacq
