// The encoder's Adler-32 against zlib's: lengths around the vector block (32 bytes) and the run
// after which the sums are reduced (5552 bytes), all-0xFF bytes (the largest sums), and a
// checksum carried on from an earlier piece.
#include "tools/ksacq/output/adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace kscli {
namespace {

uint32_t ZlibAdler(uint32_t start, const std::vector<uint8_t>& bytes, size_t size) {
  return static_cast<uint32_t>(adler32(start, bytes.data(), static_cast<uInt>(size)));
}

TEST(Adler32Test, AgreesWithZlibOnEveryLengthAndCarry) {
  std::mt19937 random(7);
  std::vector<uint8_t> made(200000);
  for (uint8_t& byte : made) byte = static_cast<uint8_t>(random());
  const std::vector<uint8_t> noise = made;
  const std::vector<uint8_t> full(200000, 0xFF);
  const size_t sizes[] = {0,    1,    15,   16,   31,   32,    33,    63,    64,     65,    5535,
                          5536, 5551, 5552, 5553, 5568, 11104, 11105, 65536, 131071, 200000};
  for (const std::vector<uint8_t>* bytes : {&noise, &full}) {
    for (const size_t size : sizes) {
      SCOPED_TRACE(std::to_string(size) + (bytes == &full ? " bytes of 0xFF" : " bytes of noise"));
      EXPECT_EQ(ksacq::Adler32(ksacq::kAdler32Start, bytes->data(), size),
                ZlibAdler(1, *bytes, size));
      // Carried on from a checksum whose sums are close to the modulus.
      const uint32_t carried = ZlibAdler(1, full, 65519);
      EXPECT_EQ(ksacq::Adler32(carried, bytes->data(), size), ZlibAdler(carried, *bytes, size));
    }
  }
}

}  // namespace
}  // namespace kscli
