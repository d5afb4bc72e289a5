// Row kernels of 16 pixels per block: SSSE3 byte shuffles for the colour planes, SSE2 (which
// every x86-64 machine has) for the gray clamp.
#include "acq/frame_copy/x86.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace frame_copy_x86 {
namespace {

// Sixteen pixels are 48 bytes, so pixels straddle the registers: pixel 5 has its blue in the last
// byte of a, its green and red in the first two of b.
struct Chunks16 {
  __m128i a, b, c;
};

KS_SSSE3 inline Chunks16 LoadChunks16(const uint8_t* pixels) {
  const __m128i* p = reinterpret_cast<const __m128i*>(pixels);
  return {_mm_loadu_si128(p), _mm_loadu_si128(p + 1), _mm_loadu_si128(p + 2)};
}

KS_SSSE3 inline __m128i Shuffle16(const ChunkShuffles& shuffles, int32_t chunk) {
  // The aligned load requires the shuffle tables to lie on 16-byte boundaries.
  return _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.chunk[chunk]));
}

// Each shuffle moves one register's bytes of the channel to their final places. The OR can merge
// them only because a table leaves zero wherever another register supplies the byte.
KS_SSSE3 inline __m128i Gather16(const Chunks16& in, const ChunkShuffles& shuffles) {
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in.a, Shuffle16(shuffles, 0)),
                                   _mm_shuffle_epi8(in.b, Shuffle16(shuffles, 1))),
                      _mm_shuffle_epi8(in.c, Shuffle16(shuffles, 2)));
}

inline void Put16(uint8_t* at, __m128i value, bool stream) {
  if (stream) {
    // Faults unless the address is a multiple of 16; the cached store below takes any address.
    _mm_stream_si128(reinterpret_cast<__m128i*>(at), value);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
  }
}

// Fetches the source lines of one block ahead of their use.
inline void Prefetch48(const uint8_t* at, ptrdiff_t ahead) {
  _mm_prefetch(PrefetchAddress(at, ahead), _MM_HINT_T0);
  // The block's last byte: 48 bytes touch at most two cache lines, so fetching the first and last
  // byte covers both.
  _mm_prefetch(PrefetchAddress(at, ahead + 47), _MM_HINT_T0);
}

struct SplitBlock16 {
  const uint8_t* bgr;
  uint8_t* planes[3];  // by channel: blue, green, red
  bool stream[3];      // whether the plane may take streaming stores
  KS_SSSE3 void operator()(int32_t x, bool streaming) const {
    const Chunks16 in = LoadChunks16(PixelAt(bgr, x));
    for (int32_t channel = 0; channel < 3; ++channel) {
      Put16(planes[channel] + x, Gather16(in, kShuffles[channel]), streaming && stream[channel]);
    }
  }
  // Writes one cache line of a single plane, loading the source again for its channel, so the
  // planes can be at different places of the row at the same time.
  KS_SSSE3 void StreamPlaneLine(int32_t channel, int32_t x) const {
    if (channel == kRedByte) PrefetchAhead(PixelAt(bgr, x));  // red leads: once per line
    for (int32_t at = x; at < x + kLineBytes; at += 16) {
      Put16(planes[channel] + at, Gather16(LoadChunks16(PixelAt(bgr, at)), kShuffles[channel]),
            stream[channel]);
    }
  }
  KS_SSSE3 void Stream(int32_t first, int32_t last) const {
    StreamPlanesTrailing(first, last,
                         StreamLag(planes[kRedByte], planes[kGreenByte], planes[kBlueByte]), *this);
  }
};

struct PickBlock16 {
  const uint8_t* bgr;
  uint8_t* plane;
  const ChunkShuffles* shuffles;
  const uint8_t* upcoming;
  KS_SSSE3 void operator()(int32_t x, bool streaming) const {
    // With an upcoming row, the block at the same x of that row is fetched; otherwise this row's
    // own source, further ahead.
    Prefetch48(upcoming != nullptr ? PixelAt(upcoming, x) : PixelAt(bgr, x),
               upcoming != nullptr ? 0 : kPickPrefetchAheadBytes);
    Put16(plane + x, Gather16(LoadChunks16(PixelAt(bgr, x)), *shuffles), streaming);
  }
  KS_SSSE3 void Stream(int32_t first, int32_t last) const {
    for (int32_t x = first; x < last; x += 16) (*this)(x, true);
  }
};

// min(v, 254) turns exactly 255 into 254.
struct ClampBlock16 {
  uint8_t* dst;
  const uint8_t* src;
  void operator()(int32_t x, bool streaming) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    // The minimum must be unsigned: as a signed byte 254 is -2, and a signed minimum would turn a
    // pixel of 100 into it.
    Put16(dst + x, _mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(254))), streaming);
  }
  void Stream(int32_t first, int32_t last) const {
    for (int32_t x = first; x < last; x += 16) (*this)(x, true);
  }
};

struct CopyBlock16 {
  uint8_t* dst;
  const uint8_t* src;
  void operator()(int32_t x, bool streaming) const {
    Put16(dst + x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), streaming);
  }
  void Stream(int32_t first, int32_t last) const {
    for (int32_t x = first; x < last; x += 16) (*this)(x, true);
  }
};

KS_SSSE3 KS_FLAT void SplitRow(const uint8_t* bgr, int32_t width, uint8_t* red, uint8_t* green,
                               uint8_t* blue, Store store) {
  // A block reads 48 bytes and writes 16 per plane, which would run past the end of a narrower
  // row.
  if (width < 16) return SplitRowScalar(bgr, width, red, green, blue);
  // Planes are reordered to channel order, blue first, to match kShuffles. The row walk is handed
  // red as its destination, so red may always stream, while blue and green do so only if aligned
  // like red; otherwise they get cached stores.
  const SplitBlock16 block{
      bgr, {blue, green, red}, {AlignedAlike(red, blue, 16), AlignedAlike(red, green, 16), true}};
  WalkRow<16>(width, red, store, block);
}

KS_SSSE3 KS_FLAT void PickRow(const uint8_t* bgr, int32_t width, int32_t channel, uint8_t* plane,
                              const uint8_t* upcoming, Store store) {
  if (width < 16) return PickRowScalar(bgr, width, channel, plane);
  WalkRow<16>(width, plane, store, PickBlock16{bgr, plane, &kShuffles[channel], upcoming});
}

// Frames are walked in pieces whose offsets fit the row walk's 32-bit pixel index.
inline constexpr size_t kClampPiece = size_t{1} << 30;

KS_FLAT void ClampCopy(uint8_t* dst, const uint8_t* src, size_t count, Store store) {
  // A full piece is a multiple of 16, so dst keeps its alignment from piece to piece. A count of
  // 2^30 + 5 walks one piece and leaves 5 bytes to the scalar routine; a count below 16 goes there
  // whole.
  while (count >= 16) {
    const size_t piece = count < kClampPiece ? count : kClampPiece;
    WalkRow<16>(static_cast<int32_t>(piece), dst, store, ClampBlock16{dst, src});
    dst += piece;
    src += piece;
    count -= piece;
  }
  ClampCopyScalar(dst, src, count);
}

KS_FLAT void Copy(uint8_t* dst, const uint8_t* src, size_t count, Store store) {
  while (count >= 16) {
    const size_t piece = count < kClampPiece ? count : kClampPiece;
    WalkRow<16>(static_cast<int32_t>(piece), dst, store, CopyBlock16{dst, src});
    dst += piece;
    src += piece;
    count -= piece;
  }
  for (size_t i = 0; i < count; ++i) dst[i] = src[i];
}

void DrainStreamingStores() {
  // Streaming stores are weakly ordered, so without the fence another thread could see the image
  // announced before its pixels. The frame walks call this once, after the last row.
  _mm_sfence();
}

}  // namespace

// The order must follow KernelSet's fields: ClampCopy and Copy share a signature, so swapping them
// would still compile. The AVX2 kernels also call this set for rows and remainders under 32
// pixels.
const KernelSet kSsse3Kernels{"ssse3", SplitRow, PickRow, ClampCopy, Copy, DrainStreamingStores};

}  // namespace frame_copy_x86

#endif
