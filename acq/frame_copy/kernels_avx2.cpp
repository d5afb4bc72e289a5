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
  // Streams in bursts: red goes out as the source is deinterleaved, green and blue wait in the
  // first-level cache and follow each as one run of whole lines. Memory takes a run of one
  // plane better than three planes' lines in turn (at 640 x 480 out of cache a fifth faster
  // than green and blue trailing red line by line, at 5 and 20 MP a few per cent, measured).
  // The source is fetched ahead (see kPrefetchAheadBytes).
  KS_AVX2 void Stream(int32_t first, int32_t last) const {
    alignas(32) uint8_t green[kBurstBytes];
    alignas(32) uint8_t blue[kBurstBytes];
    for (int32_t begin = first; begin < last; begin += kBurstBytes) {
      const int32_t end = last - begin < kBurstBytes ? last : begin + kBurstBytes;
      for (int32_t x = begin; x < end; x += 32) {
        const uint8_t* pixels = PixelAt(bgr, x);
        Prefetch96(pixels, kPrefetchAheadBytes);
        const Chunks32 in = LoadChunks32(pixels);
        Put32(planes[kRedByte] + x, Gather32(in, kShuffles[kRedByte]), true);
        Keep(green + (x - begin), Gather32(in, kShuffles[kGreenByte]));
        Keep(blue + (x - begin), Gather32(in, kShuffles[kBlueByte]));
      }
      PutRun(planes[kGreenByte] + begin, green, end - begin, stream[kGreenByte]);
      PutRun(planes[kBlueByte] + begin, blue, end - begin, stream[kBlueByte]);
    }
  }
  // Plane bytes of one burst: 16 lines of each plane.
  static constexpr int32_t kBurstBytes = 16 * kLineBytes;
  KS_AVX2 static void Keep(uint8_t* at, __m256i value) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), value);
  }
  KS_AVX2 static void PutRun(uint8_t* at, const uint8_t* kept, int32_t bytes, bool stream) {
    for (int32_t i = 0; i < bytes; i += 32) {
      Put32(at + i, _mm256_load_si256(reinterpret_cast<const __m256i*>(kept + i)), stream);
    }
  }
};

struct PickBlock32 {
  const uint8_t* bgr;
  uint8_t* plane;
  const ChunkShuffles* shuffles;
  const uint8_t* upcoming;
  KS_AVX2 void operator()(int32_t x, bool streaming) const {
    Prefetch96(upcoming != nullptr ? PixelAt(upcoming, x) : PixelAt(bgr, x),
               upcoming != nullptr ? 0 : kPickPrefetchAheadBytes);
    Put32(plane + x, Gather32(LoadChunks32(PixelAt(bgr, x)), *shuffles), streaming);
  }
  KS_AVX2 void Stream(int32_t first, int32_t last) const {
    for (int32_t x = first; x < last; x += 32) (*this)(x, true);
  }
};

// Streams whole lines of src through `transform` (a block's value operator) into dst, two lines
// (four loads, then four stores) a step: the loads of a step are all under way before the first
// store waits.
template <class Transform>
KS_AVX2 inline void StreamLines(uint8_t* dst, const uint8_t* src, int32_t first, int32_t last,
                                const Transform& transform) {
  int32_t x = first;
  for (; x + 2 * kLineBytes <= last; x += 2 * kLineBytes) {
    const __m256i* from = reinterpret_cast<const __m256i*>(src + x);
    const __m256i a = transform(_mm256_loadu_si256(from));
    const __m256i b = transform(_mm256_loadu_si256(from + 1));
    const __m256i c = transform(_mm256_loadu_si256(from + 2));
    const __m256i d = transform(_mm256_loadu_si256(from + 3));
    __m256i* to = reinterpret_cast<__m256i*>(dst + x);
    _mm256_stream_si256(to, a);
    _mm256_stream_si256(to + 1, b);
    _mm256_stream_si256(to + 2, c);
    _mm256_stream_si256(to + 3, d);
  }
  for (; x < last; x += 32) {
    Put32(dst + x, transform(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x))), true);
  }
}

// min(v, 254) turns exactly 255 into 254.
struct ClampBlock32 {
  uint8_t* dst;
  const uint8_t* src;
  KS_AVX2 static __m256i Clamp(__m256i v) {
    return _mm256_min_epu8(v, _mm256_set1_epi8(static_cast<char>(254)));
  }
  KS_AVX2 __m256i operator()(__m256i v) const { return Clamp(v); }
  KS_AVX2 void operator()(int32_t x, bool streaming) const {
    Put32(dst + x, Clamp(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x))), streaming);
  }
  KS_AVX2 void Stream(int32_t first, int32_t last) const {
    StreamLines(dst, src, first, last, ClampBlock32{dst, src});
  }
};

struct CopyBlock32 {
  uint8_t* dst;
  const uint8_t* src;
  KS_AVX2 void operator()(int32_t x, bool streaming) const {
    Put32(dst + x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x)), streaming);
  }
  KS_AVX2 __m256i operator()(__m256i v) const { return v; }
  KS_AVX2 void Stream(int32_t first, int32_t last) const {
    StreamLines(dst, src, first, last, CopyBlock32{dst, src});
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
