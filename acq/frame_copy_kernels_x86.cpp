// Vector row kernels for x86-64: SSSE3 byte shuffles 16 pixels at a time, AVX2 32 at a time.
// Each is compiled for its own instruction set and chosen at run time, so the module still runs
// on a machine that has neither.
#include "acq/frame_copy_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace frame_copy_kernels {
int g_lag = 0;

#if defined(__x86_64__)
namespace {

#define KS_SSSE3 __attribute__((target("ssse3")))
#define KS_AVX2 __attribute__((target("avx2")))
// The row functions take their walk and block code inline, compiled for their own target.
#define KS_FLAT __attribute__((flatten))

// Deinterleaving 16 pixels: their 48 bytes are three 16-byte chunks, and the byte `channel` of
// pixel j sits at offset 3j + channel. One shuffle per chunk gathers the bytes that chunk holds
// (the rest come out zero), and OR-ing the three shuffles gives the 16 bytes of one plane.
struct ChunkShuffles {
  alignas(16) uint8_t chunk[3][16];
};

constexpr ChunkShuffles ShufflesFor(int channel) {
  ChunkShuffles shuffles{};
  for (int chunk = 0; chunk < 3; ++chunk) {
    for (int j = 0; j < 16; ++j) {
      const int offset = 3 * j + channel - 16 * chunk;
      shuffles.chunk[chunk][j] = offset >= 0 && offset < 16 ? static_cast<uint8_t>(offset) : 0x80;
    }
  }
  return shuffles;
}

constexpr ChunkShuffles kShuffles[3] = {ShufflesFor(0), ShufflesFor(1), ShufflesFor(2)};

constexpr int32_t kBlueByte = 0;
constexpr int32_t kGreenByte = 1;
constexpr int32_t kRedByte = 2;

// Whether b reaches an aligned address at the same pixel as a.
bool AlignedAlike(const uint8_t* a, const uint8_t* b, uintptr_t alignment) {
  return ((reinterpret_cast<uintptr_t>(b) - reinterpret_cast<uintptr_t>(a)) & (alignment - 1)) == 0;
}

// Pixels to skip until `plane` reaches the next multiple of `alignment`.
int32_t PixelsToAlignment(const uint8_t* plane, uintptr_t alignment) {
  return static_cast<int32_t>((alignment - (reinterpret_cast<uintptr_t>(plane) & (alignment - 1))) &
                              (alignment - 1));
}

void SplitRowScalar(const uint8_t* bgr, int32_t width, uint8_t* red, uint8_t* green,
                    uint8_t* blue) {
  for (int32_t x = 0; x < width; ++x, bgr += 3) {
    blue[x] = bgr[kBlueByte];
    green[x] = bgr[kGreenByte];
    red[x] = bgr[kRedByte];
  }
}

void PickRowScalar(const uint8_t* bgr, int32_t width, int32_t channel, uint8_t* plane) {
  for (int32_t x = 0; x < width; ++x, bgr += 3) plane[x] = bgr[channel];
}

void ClampCopyScalar(uint8_t* dst, const uint8_t* src, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = src[i] == 255 ? 254 : src[i];
}

// Streaming stores pay only for whole cache lines: a line that cached stores also write is read
// in all the same.
constexpr int32_t kLineBytes = 64;

// Pixels begin .. end − 1 in blocks of kBlock with cached stores; the last block is moved back to
// end at `end` and overlaps its neighbour, which only writes the same bytes twice. Needs
// end − begin >= kBlock unless the range is empty.
template <int32_t kBlock, class Block>
inline void WalkCached(int32_t begin, int32_t end, const Block& block) {
  for (int32_t x = begin; x < end; x += kBlock) block(x < end - kBlock ? x : end - kBlock, false);
}

// A row of width >= kBlock pixels. Streaming covers the whole lines of the anchor plane between
// a cached head and a cached tail; each of these is empty or at least one block long, so no
// cached store touches a streamed line. A plane that is not aligned like the anchor stays cached
// (the block decides). A block type moves kLineBytes pixels at a time while streaming.
template <int32_t kBlock, class Block>
inline void WalkRow(int32_t width, const uint8_t* anchor, Store store, const Block& block) {
  if (store == Store::kStreaming) {
    int32_t first = PixelsToAlignment(anchor, kLineBytes);
    if (first != 0 && first < kBlock) first += kLineBytes;
    int32_t last = width >= first ? first + (width - first) / kLineBytes * kLineBytes : first;
    if (last != width && width - last < kBlock) last -= kLineBytes;
    if (last > first) {
      WalkCached<kBlock>(0, first, block);
      block.Stream(first, last);
      WalkCached<kBlock>(last, width, block);
      return;
    }
  }
  WalkCached<kBlock>(0, width, block);
}

// ---- SSSE3: 16 pixels, 48 source bytes, per block ----

// Fetching ahead the lines of one block's source bytes; the second line covers a block that
// straddles a line boundary.
inline void Prefetch48(const uint8_t* at) {
  _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(at + 47), _MM_HINT_T0);
}

inline void Prefetch96(const uint8_t* at) {
  _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(at + 64), _MM_HINT_T0);
}

KS_SSSE3 inline void Put16(uint8_t* at, __m128i value, bool stream) {
  if (stream) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(at), value);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
  }
}

KS_SSSE3 inline __m128i Shuffle16(const ChunkShuffles& shuffles, int chunk) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.chunk[chunk]));
}

struct Chunks16 {
  __m128i a, b, c;
};

KS_SSSE3 inline Chunks16 LoadChunks16(const uint8_t* pixels) {
  const __m128i* p = reinterpret_cast<const __m128i*>(pixels);
  return {_mm_loadu_si128(p), _mm_loadu_si128(p + 1), _mm_loadu_si128(p + 2)};
}

KS_SSSE3 inline __m128i Gather16(const Chunks16& in, const ChunkShuffles& shuffles) {
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in.a, Shuffle16(shuffles, 0)),
                                   _mm_shuffle_epi8(in.b, Shuffle16(shuffles, 1))),
                      _mm_shuffle_epi8(in.c, Shuffle16(shuffles, 2)));
}

struct SplitBlock16 {
  const uint8_t* bgr;
  uint8_t* red;
  uint8_t* green;
  uint8_t* blue;
  bool stream_red, stream_green, stream_blue;
  KS_SSSE3 void operator()(int32_t x, bool stream) const {
    const Chunks16 in = LoadChunks16(bgr + 3 * static_cast<ptrdiff_t>(x));
    Put16(red + x, Gather16(in, kShuffles[kRedByte]), stream && stream_red);
    Put16(green + x, Gather16(in, kShuffles[kGreenByte]), stream && stream_green);
    Put16(blue + x, Gather16(in, kShuffles[kBlueByte]), stream && stream_blue);
  }
  // A whole line of each plane before the next plane: planes whose lines share their place in a
  // page would otherwise keep three partly written lines open at once, which streaming stores
  // handle badly. Reloading the source for each plane is cheap, it is in the first-level cache.
  KS_SSSE3 void StreamLine(int32_t x) const {
    StreamPlaneLine(red, kRedByte, x, stream_red);
    StreamPlaneLine(green, kGreenByte, x, stream_green);
    StreamPlaneLine(blue, kBlueByte, x, stream_blue);
  }
  KS_SSSE3 void StreamPlaneLine(uint8_t* plane, int32_t channel, int32_t x, bool stream) const {
    for (int32_t at = x; at < x + kLineBytes; at += 16) {
      Put16(plane + at,
            Gather16(LoadChunks16(bgr + 3 * static_cast<ptrdiff_t>(at)), kShuffles[channel]),
            stream);
    }
  }
  KS_SSSE3 void Stream(int32_t first, int32_t last) const {
    for (int32_t x = first; x < last; x += kLineBytes) StreamLine(x);
  }
};

struct PickBlock16 {
  const uint8_t* bgr;
  uint8_t* plane;
  const ChunkShuffles* shuffles;
  const uint8_t* upcoming;
  KS_SSSE3 void operator()(int32_t x, bool stream) const {
    if (upcoming != nullptr) Prefetch48(upcoming + 3 * static_cast<ptrdiff_t>(x));
    Put16(plane + x, Gather16(LoadChunks16(bgr + 3 * static_cast<ptrdiff_t>(x)), *shuffles),
          stream);
  }
  KS_SSSE3 void StreamLine(int32_t x) const {
    for (int32_t at = x; at < x + kLineBytes; at += 16) (*this)(at, true);
  }
  KS_SSSE3 void Stream(int32_t first, int32_t last) const {
    for (int32_t x = first; x < last; x += kLineBytes) StreamLine(x);
  }
};

KS_SSSE3 KS_FLAT void SplitRowSsse3(const uint8_t* bgr, int32_t width, uint8_t* red, uint8_t* green,
                                    uint8_t* blue, Store store) {
  if (width < 16) return SplitRowScalar(bgr, width, red, green, blue);
  const SplitBlock16 block{
      bgr, red, green, blue, true, AlignedAlike(red, green, 16), AlignedAlike(red, blue, 16)};
  WalkRow<16>(width, red, store, block);
}

KS_SSSE3 KS_FLAT void PickRowSsse3(const uint8_t* bgr, int32_t width, int32_t channel,
                                   uint8_t* plane, const uint8_t* upcoming, Store store) {
  if (width < 16) return PickRowScalar(bgr, width, channel, plane);
  WalkRow<16>(width, plane, store, PickBlock16{bgr, plane, &kShuffles[channel], upcoming});
}

// SSE2 is part of every x86-64 machine: min(v, 254) turns exactly 255 into 254.
struct ClampBlock16 {
  uint8_t* dst;
  const uint8_t* src;
  void operator()(int32_t x, bool stream) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    const __m128i clamped = _mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(254)));
    if (stream) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + x), clamped);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), clamped);
    }
  }
  void StreamLine(int32_t x) const {
    for (int32_t at = x; at < x + kLineBytes; at += 16) (*this)(at, true);
  }
  void Stream(int32_t first, int32_t last) const {
    for (int32_t x = first; x < last; x += kLineBytes) StreamLine(x);
  }
};

KS_FLAT void ClampCopySse2(uint8_t* dst, const uint8_t* src, size_t count, Store store) {
  // Walked in pieces whose offsets fit the row walk's 32-bit pixel index.
  constexpr size_t kPiece = size_t{1} << 30;
  while (count >= 16) {
    const size_t piece = count < kPiece ? count : kPiece;
    WalkRow<16>(static_cast<int32_t>(piece), dst, store, ClampBlock16{dst, src});
    dst += piece;
    src += piece;
    count -= piece;
  }
  ClampCopyScalar(dst, src, count);
}

void DrainStreamingStores() {
  _mm_sfence();
}

// ---- AVX2: 32 pixels, 96 source bytes, per block ----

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

KS_AVX2 inline __m256i Shuffle32(const ChunkShuffles& shuffles, int chunk) {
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

struct SplitBlock32 {
  const uint8_t* bgr;
  uint8_t* red;
  uint8_t* green;
  uint8_t* blue;
  bool stream_red, stream_green, stream_blue;
  KS_AVX2 void operator()(int32_t x, bool stream) const {
    const Chunks32 in = LoadChunks32(bgr + 3 * static_cast<ptrdiff_t>(x));
    Put32(red + x, Gather32(in, kShuffles[kRedByte]), stream && stream_red);
    Put32(green + x, Gather32(in, kShuffles[kGreenByte]), stream && stream_green);
    Put32(blue + x, Gather32(in, kShuffles[kBlueByte]), stream && stream_blue);
  }
  // Both halves of a plane's line back to back, plane after plane (see SplitBlock16).
  KS_AVX2 void StreamLine(int32_t x) const {
    const Chunks32 first = LoadChunks32(bgr + 3 * static_cast<ptrdiff_t>(x));
    const Chunks32 second = LoadChunks32(bgr + 3 * static_cast<ptrdiff_t>(x) + 96);
    StreamPlaneLine(red, kShuffles[kRedByte], first, second, x, stream_red);
    StreamPlaneLine(green, kShuffles[kGreenByte], first, second, x, stream_green);
    StreamPlaneLine(blue, kShuffles[kBlueByte], first, second, x, stream_blue);
  }
  KS_AVX2 static void StreamPlaneLine(uint8_t* plane, const ChunkShuffles& shuffles,
                                      const Chunks32& first, const Chunks32& second, int32_t x,
                                      bool stream) {
    Put32(plane + x, Gather32(first, shuffles), stream);
    Put32(plane + x + 32, Gather32(second, shuffles), stream);
  }
  KS_AVX2 void Stream(int32_t first, int32_t last) const {
    const int32_t lag = g_lag * kLineBytes;
    for (int32_t x = first; x < last + 2 * lag; x += kLineBytes) {
      if (x < last) StreamOne(red, kShuffles[kRedByte], x, stream_red);
      if (x - lag >= first && x - lag < last) StreamOne(green, kShuffles[kGreenByte], x - lag, stream_green);
      if (x - 2 * lag >= first && x - 2 * lag < last) StreamOne(blue, kShuffles[kBlueByte], x - 2 * lag, stream_blue);
    }
  }
  KS_AVX2 void StreamOne(uint8_t* plane, const ChunkShuffles& shuffles, int32_t x, bool stream) const {
    Put32(plane + x, Gather32(LoadChunks32(bgr + 3 * static_cast<ptrdiff_t>(x)), shuffles), stream);
    Put32(plane + x + 32, Gather32(LoadChunks32(bgr + 3 * static_cast<ptrdiff_t>(x) + 96), shuffles), stream);
  }
};

struct PickBlock32 {
  const uint8_t* bgr;
  uint8_t* plane;
  const ChunkShuffles* shuffles;
  const uint8_t* upcoming;
  KS_AVX2 void operator()(int32_t x, bool stream) const {
    if (upcoming != nullptr) Prefetch96(upcoming + 3 * static_cast<ptrdiff_t>(x));
    Put32(plane + x, Gather32(LoadChunks32(bgr + 3 * static_cast<ptrdiff_t>(x)), *shuffles),
          stream);
  }
  KS_AVX2 void StreamLine(int32_t x) const {
    for (int32_t at = x; at < x + kLineBytes; at += 32) (*this)(at, true);
  }
  KS_AVX2 void Stream(int32_t first, int32_t last) const {
    for (int32_t x = first; x < last; x += kLineBytes) StreamLine(x);
  }
};

KS_AVX2 KS_FLAT void SplitRowAvx2(const uint8_t* bgr, int32_t width, uint8_t* red, uint8_t* green,
                                  uint8_t* blue, Store store) {
  if (width < 32) return SplitRowSsse3(bgr, width, red, green, blue, store);
  const SplitBlock32 block{
      bgr, red, green, blue, true, AlignedAlike(red, green, 32), AlignedAlike(red, blue, 32)};
  WalkRow<32>(width, red, store, block);
}

KS_AVX2 KS_FLAT void PickRowAvx2(const uint8_t* bgr, int32_t width, int32_t channel, uint8_t* plane,
                                 const uint8_t* upcoming, Store store) {
  if (width < 32) return PickRowSsse3(bgr, width, channel, plane, upcoming, store);
  WalkRow<32>(width, plane, store, PickBlock32{bgr, plane, &kShuffles[channel], upcoming});
}

struct ClampBlock32 {
  uint8_t* dst;
  const uint8_t* src;
  KS_AVX2 void operator()(int32_t x, bool stream) const {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    Put32(dst + x, _mm256_min_epu8(v, _mm256_set1_epi8(static_cast<char>(254))), stream);
  }
  KS_AVX2 void StreamLine(int32_t x) const {
    for (int32_t at = x; at < x + kLineBytes; at += 32) (*this)(at, true);
  }
  KS_AVX2 void Stream(int32_t first, int32_t last) const {
    for (int32_t x = first; x < last; x += kLineBytes) StreamLine(x);
  }
};

KS_AVX2 KS_FLAT void ClampCopyAvx2(uint8_t* dst, const uint8_t* src, size_t count, Store store) {
  if (count < 32) return ClampCopySse2(dst, src, count, store);
  constexpr size_t kPiece = size_t{1} << 30;
  while (count >= 32) {
    const size_t piece = count < kPiece ? count : kPiece;
    WalkRow<32>(static_cast<int32_t>(piece), dst, store, ClampBlock32{dst, src});
    dst += piece;
    src += piece;
    count -= piece;
  }
  ClampCopySse2(dst, src, count, store);
}

constexpr KernelSet kSsse3{"ssse3", SplitRowSsse3, PickRowSsse3, ClampCopySse2,
                           DrainStreamingStores};
constexpr KernelSet kAvx2{"avx2", SplitRowAvx2, PickRowAvx2, ClampCopyAvx2, DrainStreamingStores};

struct Machine {
  const KernelSet* sets[2];
  size_t count;
};

Machine DetectMachine() {
  __builtin_cpu_init();
  Machine machine{{nullptr, nullptr}, 0};
  if (__builtin_cpu_supports("ssse3")) machine.sets[machine.count++] = &kSsse3;
  if (__builtin_cpu_supports("avx2")) machine.sets[machine.count++] = &kAvx2;
  return machine;
}

const Machine& ThisMachine() {
  static const Machine machine = DetectMachine();
  return machine;
}

}  // namespace

std::span<const KernelSet* const> AvailableKernelSets() {
  const Machine& machine = ThisMachine();
  return {machine.sets, machine.count};
}

const KernelSet* BestKernelSet() {
  const Machine& machine = ThisMachine();
  return machine.count == 0 ? nullptr : machine.sets[machine.count - 1];
}

#else  // no vector kernels on this target: the plain routines serve

std::span<const KernelSet* const> AvailableKernelSets() {
  return {};
}

const KernelSet* BestKernelSet() {
  return nullptr;
}

#endif

}  // namespace frame_copy_kernels
