#include "sim/camera/src/image_pipeline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "camlib/camera_types.h"

namespace kssim {
namespace {

// Sample i of a raw buffer. Values above the layout's full value (a buffer the library did not
// fill) saturate, so that every table lookup stays inside its table.
struct Samples8 {
  const uint8_t* raw;
  uint32_t operator()(size_t i) const { return raw[i]; }
};
struct Samples16 {
  const uint8_t* raw;
  uint32_t full;
  uint32_t operator()(size_t i) const {
    const uint32_t v = static_cast<uint32_t>(raw[2 * i]) | static_cast<uint32_t>(raw[2 * i + 1])
                                                               << 8;
    return std::min(v, full);
  }
};

uint32_t ApplyGain(uint32_t value, int32_t gain, uint32_t full) {
  const uint64_t scaled =
      static_cast<uint64_t>(value) * static_cast<uint64_t>(std::max(gain, 0)) / 100;
  return static_cast<uint32_t>(std::min<uint64_t>(scaled, full));
}

uint8_t To8(uint32_t value, int32_t bits) {
  return static_cast<uint8_t>(value >> (bits - 8));
}

// Full 16-bit range: the sample's bits replicated into the low bits.
uint16_t To16(uint32_t value, int32_t bits) {
  uint32_t wide = value << (16 - bits);
  for (int32_t filled = bits; filled < 16; filled += bits) wide |= wide >> filled;
  return static_cast<uint16_t>(wide);
}

// Rows of 8-bit Bayer cells straight into BGR24 when every table is the identity (the gains at
// 100, no negative): 8 cells, 48 output bytes, per step.
#if defined(__x86_64__)
struct BgrShuffle {
  alignas(16) int8_t from_bg[3][16];  // bytes B0..B7 G0..G7
  alignas(16) int8_t from_r[3][16];   // bytes R0..R7
};
constexpr BgrShuffle MakeBgrShuffle() {
  BgrShuffle m{};
  for (int k = 0; k < 48; ++k) {
    const int cell = k / 6;
    const int channel = k % 3;  // 0 blue, 1 green, 2 red
    m.from_bg[k / 16][k % 16] = static_cast<int8_t>(channel == 2 ? -128 : channel * 8 + cell);
    m.from_r[k / 16][k % 16] = static_cast<int8_t>(channel == 2 ? cell : -128);
  }
  return m;
}
constexpr BgrShuffle kBgrShuffle = MakeBgrShuffle();

__attribute__((target("ssse3"))) int32_t BayerCellsToBgrSsse3(const uint8_t* top,
                                                              const uint8_t* bottom, int32_t cells,
                                                              uint8_t* out) {
  const __m128i even =
      _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -128, -128, -128, -128, -128, -128, -128, -128);
  const __m128i odd =
      _mm_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, -128, -128, -128, -128, -128, -128, -128, -128);
  const __m128i ones = _mm_set1_epi8(1);
  __m128i from_bg[3];
  __m128i from_r[3];
  for (int q = 0; q < 3; ++q) {
    from_bg[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(kBgrShuffle.from_bg[q]));
    from_r[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(kBgrShuffle.from_r[q]));
  }
  int32_t c = 0;
  for (; c + 8 <= cells; c += 8) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * c));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * c));
    const __m128i red = _mm_shuffle_epi8(t, even);
    const __m128i g1 = _mm_shuffle_epi8(t, odd);
    const __m128i g2 = _mm_shuffle_epi8(b, even);
    const __m128i blue = _mm_shuffle_epi8(b, odd);
    // The mean of the greens, rounded down: the rounded-up mean less the odd bit.
    const __m128i green =
        _mm_sub_epi8(_mm_avg_epu8(g1, g2), _mm_and_si128(_mm_xor_si128(g1, g2), ones));
    const __m128i blue_green = _mm_unpacklo_epi64(blue, green);
    for (int q = 0; q < 3; ++q) {
      const __m128i chunk =
          _mm_or_si128(_mm_shuffle_epi8(blue_green, from_bg[q]), _mm_shuffle_epi8(red, from_r[q]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 6 * c + 16 * q), chunk);
    }
  }
  return c;
}

// The same rows into 8-bit gray, (77 R + 150 G + 29 B + 128) >> 8 per cell: 8 cells, 16 output
// bytes, per step.
__attribute__((target("ssse3"))) int32_t BayerCellsToGraySsse3(const uint8_t* top,
                                                               const uint8_t* bottom, int32_t cells,
                                                               uint8_t* out) {
  const __m128i even =
      _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -128, -128, -128, -128, -128, -128, -128, -128);
  const __m128i odd =
      _mm_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, -128, -128, -128, -128, -128, -128, -128, -128);
  const __m128i zero = _mm_setzero_si128();
  int32_t c = 0;
  for (; c + 8 <= cells; c += 8) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * c));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * c));
    const __m128i red = _mm_unpacklo_epi8(_mm_shuffle_epi8(t, even), zero);
    const __m128i g1 = _mm_unpacklo_epi8(_mm_shuffle_epi8(t, odd), zero);
    const __m128i g2 = _mm_unpacklo_epi8(_mm_shuffle_epi8(b, even), zero);
    const __m128i blue = _mm_unpacklo_epi8(_mm_shuffle_epi8(b, odd), zero);
    const __m128i green = _mm_srli_epi16(_mm_add_epi16(g1, g2), 1);
    // At most 256 x 255 + 128: the sum stays within 16 unsigned bits.
    __m128i sum = _mm_mullo_epi16(red, _mm_set1_epi16(77));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(green, _mm_set1_epi16(150)));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(blue, _mm_set1_epi16(29)));
    sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
    const __m128i gray = _mm_packus_epi16(sum, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * c), _mm_unpacklo_epi8(gray, gray));
  }
  return c;
}

// Mono samples of 9 to 16 bits, little-endian, widened to 16 bits by replicating their top bits
// (To16 without a table): 8 samples per step. Samples above the full value saturate.
__attribute__((target("sse4.1"))) int32_t WidenTo16Sse41(const uint8_t* raw, int32_t samples,
                                                         int32_t bits, uint8_t* out) {
  const __m128i full = _mm_set1_epi16(static_cast<int16_t>((1u << bits) - 1u));
  const __m128i up = _mm_cvtsi32_si128(16 - bits);
  const __m128i down = _mm_cvtsi32_si128(2 * bits - 16);
  int32_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 2 * i));
    v = _mm_min_epu16(v, full);
    v = _mm_or_si128(_mm_sll_epi16(v, up), _mm_srl_epi16(v, down));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), v);
  }
  return i;
}

// 8-bit gray into BGR24, each sample three times: 16 samples, 48 output bytes, per step.
__attribute__((target("ssse3"))) int32_t GrayToBgrSsse3(const uint8_t* gray, int32_t samples,
                                                        uint8_t* out) {
  const __m128i spread[3] = {
      _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
      _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
      _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
  int32_t i = 0;
  for (; i + 16 <= samples; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + i));
    for (int q = 0; q < 3; ++q) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i + 16 * q),
                       _mm_shuffle_epi8(v, spread[q]));
    }
  }
  return i;
}

bool HasSse41() {
  static const bool has = __builtin_cpu_supports("sse4.1");
  return has;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

// Cells [0, cells) of two 8-bit Bayer rows as BGR24, two pixels per cell; answers how many cells
// it did (the caller does the rest).
int32_t BayerCellsToBgr(const uint8_t* top, const uint8_t* bottom, int32_t cells, uint8_t* out) {
#if defined(__x86_64__)
  if (HasSsse3()) return BayerCellsToBgrSsse3(top, bottom, cells, out);
#endif
  (void)top;
  (void)bottom;
  (void)cells;
  (void)out;
  return 0;
}

int32_t BayerCellsToGray(const uint8_t* top, const uint8_t* bottom, int32_t cells, uint8_t* out) {
#if defined(__x86_64__)
  if (HasSsse3()) return BayerCellsToGraySsse3(top, bottom, cells, out);
#endif
  (void)top;
  (void)bottom;
  (void)cells;
  (void)out;
  return 0;
}

void GrayToBgr(const uint8_t* gray, int32_t samples, uint8_t* out) {
  int32_t i = 0;
#if defined(__x86_64__)
  if (HasSsse3()) i = GrayToBgrSsse3(gray, samples, out);
#endif
  for (; i < samples; ++i) std::memset(out + 3 * static_cast<size_t>(i), gray[i], 3);
}

int32_t WidenTo16(const uint8_t* raw, int32_t samples, int32_t bits, uint8_t* out) {
#if defined(__x86_64__)
  if (HasSse41()) return WidenTo16Sse41(raw, samples, bits, out);
#endif
  (void)raw;
  (void)samples;
  (void)bits;
  (void)out;
  return 0;
}

// Every per-sample step of the processing as tables over the sample values: white balance,
// luma weights, negative and the output depth.
struct Tables {
  std::vector<uint32_t> weight_r, weight_g, weight_b;  // 77 R, 150 G, 29 B after the gains
  std::array<std::vector<uint8_t>, 3> colour;          // R, G, B after gain and negative, 8-bit
  std::vector<uint8_t> gray8;                          // gray after negative, 8-bit
  std::vector<uint16_t> gray16;                        // gray after negative, 16-bit
};

Tables MakeTables(const RawLayout& layout, const ProcessSettings& s, bool gray) {
  const uint32_t full = (1u << layout.bits) - 1u;
  const size_t n = size_t{full} + 1;
  auto negative = [&](uint32_t v) { return s.negative ? full - v : v; };
  Tables t;
  if (s.output_format == kOutputGray16) {
    t.gray16.resize(n);
    for (uint32_t v = 0; v <= full; ++v) t.gray16[v] = To16(negative(v), layout.bits);
  } else {
    t.gray8.resize(n);
    for (uint32_t v = 0; v <= full; ++v) t.gray8[v] = To8(negative(v), layout.bits);
  }
  if (!layout.bayer) return t;
  const int32_t gains[3] = {s.gain_red, s.gain_green, s.gain_blue};
  if (gray) {
    constexpr uint32_t kWeights[3] = {77, 150, 29};
    std::vector<uint32_t>* weights[3] = {&t.weight_r, &t.weight_g, &t.weight_b};
    for (int c = 0; c < 3; ++c) {
      weights[c]->resize(n);
      for (uint32_t v = 0; v <= full; ++v) {
        (*weights[c])[v] = kWeights[c] * ApplyGain(v, gains[c], full);
      }
    }
  } else {
    for (int c = 0; c < 3; ++c) {
      t.colour[c].resize(n);
      for (uint32_t v = 0; v <= full; ++v) {
        t.colour[c][v] = To8(negative(ApplyGain(v, gains[c], full)), layout.bits);
      }
    }
  }
  return t;
}

template <int Bpp>
using Pixel = std::array<uint8_t, Bpp>;

template <int Bpp>
inline void Put(uint8_t* row, int32_t x, const Pixel<Bpp>& pixel) {
  std::memcpy(row + static_cast<size_t>(x) * Bpp, pixel.data(), Bpp);
}

// One picture row from Bayer rows y0 and y1: every pixel of a 2 x 2 RGGB cell takes the cell's
// red, the mean of its two greens and its blue. Cells cut by the frame edge reuse the samples
// they have.
template <int Bpp, typename Samples, typename Cell>
void BayerRow(const Samples& at, int32_t w, int32_t y0, int32_t y1, bool mirror, uint8_t* row,
              const Cell& cell) {
  const size_t top = static_cast<size_t>(y0) * w;
  const size_t bottom = static_cast<size_t>(y1) * w;
  const int32_t whole = w & ~1;
  for (int32_t x0 = 0; x0 < whole; x0 += 2) {
    const uint32_t r = at(top + x0);
    const uint32_t g = (at(top + x0 + 1) + at(bottom + x0)) / 2;
    const uint32_t b = at(bottom + x0 + 1);
    const Pixel<Bpp> pixel = cell(r, g, b);
    Put<Bpp>(row, mirror ? w - 1 - x0 : x0, pixel);
    Put<Bpp>(row, mirror ? w - 2 - x0 : x0 + 1, pixel);
  }
  if (whole < w) {  // a last column of half cells
    const int32_t x0 = whole;
    const uint32_t r = at(top + x0);
    const uint32_t g = (at(top + x0) + at(bottom + x0)) / 2;
    const Pixel<Bpp> pixel = cell(r, g, at(bottom + x0));
    Put<Bpp>(row, mirror ? 0 : x0, pixel);
  }
}

template <int Bpp, typename Samples, typename Value>
void MonoRow(const Samples& at, int32_t w, int32_t y, bool mirror, uint8_t* row,
             const Value& value) {
  const size_t start = static_cast<size_t>(y) * w;
  for (int32_t x = 0; x < w; ++x) Put<Bpp>(row, mirror ? w - 1 - x : x, value(at(start + x)));
}

// The picture before rotation, mirrored as set; row_of(y) is where picture row y goes.
template <int Bpp, typename Samples, typename Cell, typename Value, typename RowOf>
void Upright(const Samples& at, const RawLayout& layout, bool mirror_h, bool mirror_v,
             const Cell& cell, const Value& value, const RowOf& row_of) {
  const int32_t w = layout.width;
  const int32_t h = layout.height;
  const size_t row_bytes = static_cast<size_t>(w) * Bpp;
  auto picture_row = [&](int32_t y) { return mirror_v ? h - 1 - y : y; };
  if (!layout.bayer) {
    for (int32_t y = 0; y < h; ++y) MonoRow<Bpp>(at, w, y, mirror_h, row_of(picture_row(y)), value);
    return;
  }
  for (int32_t y0 = 0; y0 < h; y0 += 2) {
    const int32_t y1 = std::min(y0 + 1, h - 1);
    uint8_t* first = row_of(picture_row(y0));
    BayerRow<Bpp>(at, w, y0, y1, mirror_h, first, cell);
    // Both rows of a cell are the same picture row.
    if (y0 + 1 < h) std::memcpy(row_of(picture_row(y0 + 1)), first, row_bytes);
  }
}

// Turns the upright picture (w x h, top row first) by 90 or 270 degrees clockwise into out.
template <int Bpp>
void Rotate(const uint8_t* upright, int32_t w, int32_t h, int32_t rotation, bool bottom_up,
            uint8_t* out) {
  constexpr int32_t kTile = 64;
  const int32_t out_w = h;
  const int32_t out_h = w;
  for (int32_t ty = 0; ty < out_h; ty += kTile) {
    for (int32_t tx = 0; tx < out_w; tx += kTile) {
      for (int32_t oy = ty; oy < std::min(ty + kTile, out_h); ++oy) {
        const int32_t stored = bottom_up ? out_h - 1 - oy : oy;
        uint8_t* row = out + static_cast<size_t>(stored) * out_w * Bpp;
        for (int32_t ox = tx; ox < std::min(tx + kTile, out_w); ++ox) {
          const int32_t x = rotation == 1 ? oy : w - 1 - oy;
          const int32_t y = rotation == 1 ? h - 1 - ox : ox;
          std::memcpy(row + static_cast<size_t>(ox) * Bpp,
                      upright + (static_cast<size_t>(y) * w + x) * Bpp, Bpp);
        }
      }
    }
  }
}

template <typename T>
bool IsIdentity(const std::vector<T>& table) {
  for (size_t v = 0; v < table.size(); ++v) {
    if (table[v] != v) return false;
  }
  return !table.empty();
}

// How a picture row is made when the tables change nothing: straight from the raw rows.
enum class Direct { kNone, kMonoCopy, kBayerBgr, kBayerGray, kMonoWiden };

template <int Bpp, typename Samples, typename Cell, typename Value>
void Process(const Samples& at, const RawLayout& layout, const ProcessSettings& s, const Cell& cell,
             const Value& value, uint8_t* out, Direct direct = Direct::kNone) {
  const int32_t w = layout.width;
  const int32_t h = layout.height;
  const bool bottom_up = s.output_format == kOutputBgr24;
  const size_t row_bytes = static_cast<size_t>(w) * Bpp;
  // 180 degrees is both mirrors more.
  const bool half_turn = s.rotation == 2;
  const bool mirror_h = s.mirror_horizontal != half_turn;
  const bool mirror_v = s.mirror_vertical != half_turn;
  if (s.rotation == 1 || s.rotation == 3) {
    thread_local std::vector<uint8_t> upright;
    upright.resize(row_bytes * static_cast<size_t>(h));
    Upright<Bpp>(at, layout, mirror_h, mirror_v, cell, value,
                 [&](int32_t y) { return upright.data() + static_cast<size_t>(y) * row_bytes; });
    Rotate<Bpp>(upright.data(), w, h, s.rotation, bottom_up, out);
    return;
  }
  auto row_of = [&](int32_t y) {
    return out + static_cast<size_t>(bottom_up ? h - 1 - y : y) * row_bytes;
  };
  auto picture_row = [&](int32_t y) { return mirror_v ? h - 1 - y : y; };
  if constexpr (std::is_same_v<Samples, Samples16>) {
    if (direct == Direct::kMonoWiden && !mirror_h) {
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* raw = at.raw + static_cast<size_t>(y) * w * 2;
        uint8_t* row = row_of(picture_row(y));
        for (int32_t x = WidenTo16(raw, w, layout.bits, row); x < w; ++x) {
          Put<Bpp>(row, x, value(at(static_cast<size_t>(y) * w + x)));
        }
      }
      return;
    }
  }
  if constexpr (std::is_same_v<Samples, Samples8>) {
    if (direct == Direct::kMonoCopy && !mirror_h) {
      for (int32_t y = 0; y < h; ++y) {
        std::memcpy(row_of(picture_row(y)), at.raw + static_cast<size_t>(y) * w, row_bytes);
      }
      return;
    }
    if ((direct == Direct::kBayerBgr || direct == Direct::kBayerGray) && !mirror_h) {
      for (int32_t y0 = 0; y0 < h; y0 += 2) {
        const int32_t y1 = std::min(y0 + 1, h - 1);
        uint8_t* first = row_of(picture_row(y0));
        const uint8_t* top = at.raw + static_cast<size_t>(y0) * w;
        const uint8_t* bottom = at.raw + static_cast<size_t>(y1) * w;
        const int32_t done = direct == Direct::kBayerBgr
                                 ? BayerCellsToBgr(top, bottom, w / 2, first)
                                 : BayerCellsToGray(top, bottom, w / 2, first);
        // The cells the kernel left, and a last column of half cells, as every other row.
        for (int32_t x0 = 2 * done; x0 < w; x0 += 2) {
          const int32_t x1 = std::min(x0 + 1, w - 1);
          const Pixel<Bpp> pixel =
              cell(top[x0], (static_cast<uint32_t>(top[x1]) + bottom[x0]) / 2, bottom[x1]);
          Put<Bpp>(first, x0, pixel);
          if (x0 + 1 < w) Put<Bpp>(first, x0 + 1, pixel);
        }
        if (y0 + 1 < h) std::memcpy(row_of(picture_row(y0 + 1)), first, row_bytes);
      }
      return;
    }
  }
  Upright<Bpp>(at, layout, mirror_h, mirror_v, cell, value, row_of);
}

template <typename Samples>
void ProcessSamples(const Samples& at, const RawLayout& layout, const ProcessSettings& s,
                    uint8_t* out);

// A gray picture as BGR24 (a monochrome camera, or monochrome on a colour one): each pixel is
// its 8-bit gray value three times, so the 8-bit gray picture, with its fast paths, is made
// first and then widened, rows bottom first.
template <typename Samples>
void GrayPictureAsBgr(const Samples& at, const RawLayout& layout, const ProcessSettings& s,
                      uint8_t* out) {
  int32_t w = 0;
  int32_t h = 0;
  OutputSize(layout, s, w, h);
  const size_t row_bytes = static_cast<size_t>(w) * 3;
  if constexpr (std::is_same_v<Samples, Samples8>) {
    // 8-bit samples that are their own gray values, upright: each raw row straight into its
    // output row.
    const bool half_turn = s.rotation == 2;
    if (!layout.bayer && layout.bits == 8 && !s.negative && (s.rotation == 0 || half_turn) &&
        s.mirror_horizontal == half_turn) {
      const bool mirror_v = s.mirror_vertical != half_turn;
      for (int32_t y = 0; y < h; ++y) {
        const int32_t picture_row = mirror_v ? h - 1 - y : y;
        GrayToBgr(at.raw + static_cast<size_t>(y) * w, w,
                  out + static_cast<size_t>(h - 1 - picture_row) * row_bytes);
      }
      return;
    }
  }
  ProcessSettings gray = s;
  gray.output_format = kOutputGray8;
  thread_local std::vector<uint8_t> picture;
  picture.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  ProcessSamples(at, layout, gray, picture.data());
  for (int32_t y = 0; y < h; ++y) {
    GrayToBgr(picture.data() + static_cast<size_t>(y) * w, w,
              out + static_cast<size_t>(h - 1 - y) * row_bytes);
  }
}

template <typename Samples>
void ProcessSamples(const Samples& at, const RawLayout& layout, const ProcessSettings& s,
                    uint8_t* out) {
  const bool gray = s.output_format != kOutputBgr24 || s.monochrome;
  if (s.output_format == kOutputBgr24 && (gray || !layout.bayer)) {
    GrayPictureAsBgr(at, layout, s, out);
    return;
  }
  const Tables t = MakeTables(layout, s, gray);
  auto luma = [&](uint32_t r, uint32_t g, uint32_t b) {
    return (t.weight_r[r] + t.weight_g[g] + t.weight_b[b] + 128) >> 8;
  };
  if (s.output_format == kOutputGray16) {
    auto pixel = [&](uint32_t v) {
      const uint16_t g16 = t.gray16[v];
      return Pixel<2>{static_cast<uint8_t>(g16 & 0xFF), static_cast<uint8_t>(g16 >> 8)};
    };
    const bool widen = !layout.bayer && layout.bits > 8 && !s.negative;
    Process<2>(
        at, layout, s, [&](uint32_t r, uint32_t g, uint32_t b) { return pixel(luma(r, g, b)); },
        pixel, out, widen ? Direct::kMonoWiden : Direct::kNone);
  } else if (s.output_format == kOutputGray8) {
    auto pixel = [&](uint32_t v) { return Pixel<1>{t.gray8[v]}; };
    Direct direct = Direct::kNone;
    if (layout.bits == 8 && IsIdentity(t.gray8)) {
      if (!layout.bayer) direct = Direct::kMonoCopy;
      if (layout.bayer && s.gain_red == 100 && s.gain_green == 100 && s.gain_blue == 100) {
        direct = Direct::kBayerGray;
      }
    }
    Process<1>(
        at, layout, s, [&](uint32_t r, uint32_t g, uint32_t b) { return pixel(luma(r, g, b)); },
        pixel, out, direct);
  } else {
    const uint8_t* red = t.colour[0].data();
    const uint8_t* green = t.colour[1].data();
    const uint8_t* blue = t.colour[2].data();
    const bool direct = layout.bits == 8 && IsIdentity(t.colour[0]) && IsIdentity(t.colour[1]) &&
                        IsIdentity(t.colour[2]);
    Process<3>(
        at, layout, s,
        [&](uint32_t r, uint32_t g, uint32_t b) {
          return Pixel<3>{blue[b], green[g], red[r]};
        },
        [&](uint32_t v) {
          return Pixel<3>{blue[v], green[v], red[v]};
        },
        out, direct ? Direct::kBayerBgr : Direct::kNone);
  }
}

}  // namespace

bool IsOutputFormat(uint32_t format) {
  return format == kOutputGray8 || format == kOutputGray16 || format == kOutputBgr24;
}

int OutputBytesPerPixel(uint32_t format) {
  return MediaTypeBitsPerPixel(format) / 8;
}

void OutputSize(const RawLayout& layout, const ProcessSettings& settings, int32_t& width,
                int32_t& height) {
  const bool swapped = settings.rotation == 1 || settings.rotation == 3;
  width = swapped ? layout.height : layout.width;
  height = swapped ? layout.width : layout.height;
}

void ProcessFrame(const uint8_t* raw, const RawLayout& layout, const ProcessSettings& settings,
                  uint8_t* out) {
  if (layout.width <= 0 || layout.height <= 0) return;
  if (layout.bits <= 8) {
    ProcessSamples(Samples8{raw}, layout, settings, out);
  } else {
    ProcessSamples(Samples16{raw, (1u << layout.bits) - 1u}, layout, settings, out);
  }
}

}  // namespace kssim
