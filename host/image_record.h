// The host's image record: the pixel type, one pointer view per type, the size, how the pixels
// are freed, and the creation time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "host/basic_types.h"

extern "C" {

struct HComplexPixel {
  float re;
  float im;
};

// Two-byte pixels carry the count of significant bits beside their pointer.
struct HUInt2Pixels {
  uint16_t* p;
  int8_t num_bits;
};
struct HInt2Pixels {
  int16_t* p;
  int8_t num_bits;
};
// A vector field: a row and a column component per pixel.
struct HVectorFieldPixels {
  float* row;
  float* col;
  HINT kind;
};

union HPixelImage {
  HBYTE* b;  // byte images and colour planes
  HBYTE* z;
  HBYTE* d;
  INT4* i;  // four-byte integer images
  INT4* l;  // the same, under the old name
  INT4_8* i8;
  float* f;
  HComplexPixel* c;
  HUInt2Pixels u;
  HInt2Pixels s;
  HVectorFieldPixels vf;
};

struct Himage {
  HINT kind;
  HPixelImage pixel;
  HIMGDIM width;
  HIMGDIM height;
  HImageFreeProc free_proc;
  HBOOL free;  // free the pixels when the image is deleted
  uint16_t msec;
  uint8_t sec;
  uint8_t min;
  uint8_t hour;
  uint8_t day;
  uint16_t yday;
  uint8_t mon;
  uint16_t year;
};

}  // extern "C"

inline constexpr HINT BYTE_IMAGE = 1;
inline constexpr HINT INT4_IMAGE = 2;
inline constexpr HINT LONG_IMAGE = INT4_IMAGE;
inline constexpr HINT FLOAT_IMAGE = 4;
inline constexpr HINT DIR_IMAGE = 8;
inline constexpr HINT CYCLIC_IMAGE = 16;
inline constexpr HINT INT1_IMAGE = 32;
inline constexpr HINT COMPLEX_IMAGE = 128;
inline constexpr HINT INT2_IMAGE = 512;
inline constexpr HINT UINT2_IMAGE = 1024;
inline constexpr HINT VF_IMAGE = 2048;
inline constexpr HINT INT8_IMAGE = 4096;

static_assert(sizeof(HPixelImage) == 24);
static_assert(sizeof(Himage) == 64 && alignof(Himage) == 8);
static_assert(offsetof(Himage, kind) == 0);
static_assert(offsetof(Himage, pixel) == 8);
static_assert(offsetof(Himage, pixel.b) == 8 && offsetof(Himage, pixel.z) == 8 &&
              offsetof(Himage, pixel.d) == 8 && offsetof(Himage, pixel.i) == 8 &&
              offsetof(Himage, pixel.l) == 8 && offsetof(Himage, pixel.i8) == 8 &&
              offsetof(Himage, pixel.f) == 8 && offsetof(Himage, pixel.c) == 8);
static_assert(offsetof(Himage, pixel.u.p) == 8 && offsetof(Himage, pixel.u.num_bits) == 16);
static_assert(offsetof(Himage, pixel.s.p) == 8 && offsetof(Himage, pixel.s.num_bits) == 16);
static_assert(sizeof(HUInt2Pixels::num_bits) == 1 &&
              std::is_signed_v<decltype(HUInt2Pixels::num_bits)>);
static_assert(offsetof(Himage, width) == 32 && offsetof(Himage, height) == 36);
static_assert(offsetof(Himage, free_proc) == 40);
static_assert(offsetof(Himage, free) == 48);
static_assert(offsetof(Himage, msec) == 50);
static_assert(offsetof(Himage, sec) == 52 && offsetof(Himage, min) == 53 &&
              offsetof(Himage, hour) == 54 && offsetof(Himage, day) == 55);
static_assert(offsetof(Himage, yday) == 56 && offsetof(Himage, mon) == 58);
static_assert(offsetof(Himage, year) == 60);
