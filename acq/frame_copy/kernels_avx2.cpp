// Row kernels of 32 pixels per block with AVX2; rows narrower than a block go to the SSSE3
// kernels.
#include "acq/frame_copy/x86.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace frame_copy_x86 {
namespace {

// The byte shuffle works within 128-bit lanes, so the lower lane takes pixels 0-15 of the block
// and the upper lane pixels 16-31: each result then holds 32 plane bytes in order.
struct Chunks32 {
  __m256i a, b, c;
};

// Three whole loads, then the lanes regrouped: (0-15 | 48-63), (16-31 | 64-79), (32-47 | 80-95).
KS_AVX2 inline Chunks32 LoadChunks32(const uint8_t* pixels) {
  const __m256i* p = reinterpret_cast<const __m256i*>(pixels);
  const __m256i v0 = _mm256_loadu_si256(p);
  const __m256i v1 = _mm256_loadu_si256(p + 1);
  const __m256i v2 = _mm256_loadu_si256(p + 2);
  return {_mm256_blend_epi32(v0, v1, 0xF0), _mm256_permute2x128_si256(v0, v2, 0x21),
          _mm256_blend_epi32(v1, v2, 0xF0)};
}

KS_AVX2 inline __m256i Shuffle32(const ChunkShuffles& shuffles, int32_t chunk) {
  return _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.chunk[chunk])));
}

KS_AVX2 inline __m256i Gather32(const Chunks32& in, const ChunkShuffles& shuffles) {
  return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(in.a, Shuffle32(shuffles, 0)),
                                         _mm256_shuffle_epi8(in.b, Shuffle32(shuffles, 1))),
                         _mm256_shuffle_epi8(in.c, Shuffle32(shuffles, 2)));
}

KS_AVX2 inline void Put32(uint8_t* at, __m256i value, bool stream) {
  if (stream) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(at), value);
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value);
  }
}

// Fetches the source lines of one block ahead of their use.
inline void Prefetch96(const uint8_t* at, ptrdiff_t ahead) {
  _mm_prefetch(PrefetchAddress(at, ahead), _MM_HINT_T0);
  _mm_prefetch(PrefetchAddress(at, ahead + 64), _MM_HINT_T0);
}

struct SplitBlock32 {
  const uint8_t* bgr;
  uint8_t* planes[3];  // by channel: blue, green, red
  bool stream[3];      // whether the plane may take streaming stores
  KS_AVX2 void operator()(int32_t x, bool streaming) const {
    const Chunks32 in = LoadChunks32(PixelAt(bgr, x));
    for (int32_t channel = 0; channel < 3; ++channel) {
      Put32(planes[channel] + x, Gather32(in, kShuffles[channel]), streaming && stream[channel]);
    }
  }
  // Streams with green and blue trailing red (see StreamLag). Each line of the source is
  // deinterleaved once; the green and blue lines wait in small rings in the first-level cache
  // until their turn. The source is fetched ahead (see PrefetchAhead).
  KS_AVX2 void Stream(int32_t first, int32_t last) const {
    const int32_t lag_lines =
        StreamLag(planes[kRedByte], planes[kGreenByte], planes[kBlueByte]) / kLineBytes;
    alignas(32) uint8_t green_ring[kMostLagLines][kLineBytes];
    alignas(32) uint8_t blue_ring[2 * kMostLagLines][kLineBytes];
    const int32_t lines = (last - first) / kLineBytes;
    int32_t green_slot = 0;
    int32_t blue_slot = 0;
    for (int32_t line = 0; line < lines + 2 * lag_lines; ++line) {
      if (const int32_t trailing = line - lag_lines; trailing >= 0 && trailing < lines) {
        PutLine(planes[kGreenByte] + first + trailing * kLineBytes, green_ring[green_slot],
                stream[kGreenByte]);
      }
      if (const int32_t trailing = line - 2 * lag_lines; trailing >= 0 && trailing < lines) {
        PutLine(planes[kBlueByte] + first + trailing * kLineBytes, blue_ring[blue_slot],
                stream[kBlueByte]);
      }
      if (line < lines) {
        const int32_t x = first + line * kLineBytes;
        PrefetchAhead(PixelAt(bgr, x));
        const Chunks32 low = LoadChunks32(PixelAt(bgr, x));
        const Chunks32 high = LoadChunks32(PixelAt(bgr, x + 32));
        Put32(planes[kRedByte] + x, Gather32(low, kShuffles[kRedByte]), true);
        Put32(planes[kRedByte] + x + 32, Gather32(high, kShuffles[kRedByte]), true);
        Keep(green_ring[green_slot], Gather32(low, kShuffles[kGreenByte]),
             Gather32(high, kShuffles[kGreenByte]));
        Keep(blue_ring[blue_slot], Gather32(low, kShuffles[kBlueByte]),
             Gather32(high, kShuffles[kBlueByte]));
      }
      green_slot = green_slot + 1 == lag_lines ? 0 : green_slot + 1;
      blue_slot = blue_slot + 1 == 2 * lag_lines ? 0 : blue_slot + 1;
    }
  }
  KS_AVX2 static void Keep(uint8_t* slot, __m256i low, __m256i high) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(slot), low);
    _mm256_store_si256(reinterpret_cast<__m256i*>(slot + 32), high);
  }
  KS_AVX2 static void PutLine(uint8_t* at, const uint8_t* slot, bool stream) {
    Put32(at, _mm256_load_si256(reinterpret_cast<const __m256i*>(slot)), stream);
    Put32(at + 32, _mm256_load_si256(reinterpret_cast<const __m256i*>(slot + 32)), stream);
  }
};

struct PickBlock32 {
  const uint8_t* bgr;
  uint8_t* plane;
  const ChunkShuffles* shuffles;
  const uint8_t* upcoming;
  KS_AVX2 void operator()(int32_t x, bool streaming) const {
    Prefetch96(upcoming != nullptr ? PixelAt(upcoming, x) : PixelAt(bgr, x),
               upcoming != nullptr ? 0 : kPrefetchAheadBytes);
    Put32(plane + x, Gather32(LoadChunks32(PixelAt(bgr, x)), *shuffles), streaming);
  }
  KS_AVX2 void Stream(int32_t first, int32_t last) const {
    for (int32_t x = first; x < last; x += 32) (*this)(x, true);
  }
};

// min(v, 254) turns exactly 255 into 254.
struct ClampBlock32 {
  uint8_t* dst;
  const uint8_t* src;
  KS_AVX2 void operator()(int32_t x, bool streaming) const {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    Put32(dst + x, _mm256_min_epu8(v, _mm256_set1_epi8(static_cast<char>(254))), streaming);
  }
  KS_AVX2 void Stream(int32_t first, int32_t last) const {
    for (int32_t x = first; x < last; x += 32) (*this)(x, true);
  }
};

struct CopyBlock32 {
  uint8_t* dst;
  const uint8_t* src;
  KS_AVX2 void operator()(int32_t x, bool streaming) const {
    Put32(dst + x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x)), streaming);
  }
  KS_AVX2 void Stream(int32_t first, int32_t last) const {
    for (int32_t x = first; x < last; x += 32) (*this)(x, true);
  }
};

KS_AVX2 KS_FLAT void SplitRow(const uint8_t* bgr, int32_t width, uint8_t* red, uint8_t* green,
                              uint8_t* blue, Store store) {
  if (width < 32) return kSsse3Kernels.split_row(bgr, width, red, green, blue, store);
  const SplitBlock32 block{
      bgr, {blue, green, red}, {AlignedAlike(red, blue, 32), AlignedAlike(red, green, 32), true}};
  WalkRow<32>(width, red, store, block);
}

KS_AVX2 KS_FLAT void PickRow(const uint8_t* bgr, int32_t width, int32_t channel, uint8_t* plane,
                             const uint8_t* upcoming, Store store) {
  if (width < 32) return kSsse3Kernels.pick_row(bgr, width, channel, plane, upcoming, store);
  WalkRow<32>(width, plane, store, PickBlock32{bgr, plane, &kShuffles[channel], upcoming});
}

// Frames are walked in pieces whose offsets fit the row walk's 32-bit pixel index.
inline constexpr size_t kClampPiece = size_t{1} << 30;

KS_AVX2 KS_FLAT void ClampCopy(uint8_t* dst, const uint8_t* src, size_t count, Store store) {
  while (count >= 32) {
    const size_t piece = count < kClampPiece ? count : kClampPiece;
    WalkRow<32>(static_cast<int32_t>(piece), dst, store, ClampBlock32{dst, src});
    dst += piece;
    src += piece;
    count -= piece;
  }
  kSsse3Kernels.clamp_copy(dst, src, count, store);
}

KS_AVX2 KS_FLAT void Copy(uint8_t* dst, const uint8_t* src, size_t count, Store store) {
  while (count >= 32) {
    const size_t piece = count < kClampPiece ? count : kClampPiece;
    WalkRow<32>(static_cast<int32_t>(piece), dst, store, CopyBlock32{dst, src});
    dst += piece;
    src += piece;
    count -= piece;
  }
  kSsse3Kernels.copy(dst, src, count, store);
}

void DrainStreamingStores() {
  _mm_sfence();
}

}  // namespace

const KernelSet kAvx2Kernels{"avx2", SplitRow, PickRow, ClampCopy, Copy, DrainStreamingStores};

}  // namespace frame_copy_x86

#endif
