#include "tools/ksacq/output/adler32.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ksacq {
namespace {

constexpr uint32_t kModulus = 65521;
// The most bytes over which both sums, started below the modulus, stay within 32 bits.
constexpr size_t kLongestRun = 5552;

// a: 1 + the bytes' sum; b: the sum of the a after each byte; both modulo kModulus.
void AddBytes(uint32_t* a, uint32_t* b, const uint8_t* data, size_t size) {
  while (size > 0) {
    const size_t run = std::min(size, kLongestRun);
    for (size_t i = 0; i < run; ++i) {
      *a += data[i];
      *b += *a;
    }
    *a %= kModulus;
    *b %= kModulus;
    data += run;
    size -= run;
  }
}

#if defined(__x86_64__)
__attribute__((target("ssse3"))) uint32_t LaneSum(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

// Blocks of 32 bytes d0..d31: a block adds their sum to a, and to b 32 times the a before it
// plus 32 d0 + 31 d1 + ... + 1 d31. Over n blocks the a before each block is the a before the
// first plus the sums of the blocks before it, so the lanes keep three sums: of the bytes, of
// the bytes' sum before each block, and of the weighted bytes.
__attribute__((target("ssse3"))) void AddBlocksSsse3(uint32_t* a, uint32_t* b, const uint8_t* data,
                                                     size_t blocks) {
  const __m128i first_weights =
      _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i second_weights =
      _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i zero = _mm_setzero_si128();
  constexpr size_t kBlocksPerRun = kLongestRun / 32;
  while (blocks > 0) {
    const size_t n = std::min(blocks, kBlocksPerRun);
    blocks -= n;
    __m128i bytes = zero;
    __m128i before = zero;
    __m128i weighted = zero;
    for (size_t i = 0; i < n; ++i, data += 32) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
      before = _mm_add_epi32(before, bytes);
      bytes = _mm_add_epi32(bytes, _mm_sad_epu8(first, zero));
      bytes = _mm_add_epi32(bytes, _mm_sad_epu8(second, zero));
      weighted =
          _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(first, first_weights), ones));
      weighted =
          _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(second, second_weights), ones));
    }
    const uint64_t b_now =
        uint64_t{*b} + 32 * n * uint64_t{*a} + 32 * uint64_t{LaneSum(before)} + LaneSum(weighted);
    *b = static_cast<uint32_t>(b_now % kModulus);
    *a = static_cast<uint32_t>((uint64_t{*a} + LaneSum(bytes)) % kModulus);
  }
}
#endif

}  // namespace

uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size) {
  uint32_t a = adler & 0xFFFF;
  uint32_t b = adler >> 16;
#if defined(__x86_64__)
  static const bool has_ssse3 = __builtin_cpu_supports("ssse3");
  if (has_ssse3) {
    const size_t blocks = size / 32;
    AddBlocksSsse3(&a, &b, data, blocks);
    data += 32 * blocks;
    size -= 32 * blocks;
  }
#endif
  AddBytes(&a, &b, data, size);
  return b << 16 | a;
}

}  // namespace ksacq
