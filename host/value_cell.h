// The host's value cell: a 64-bit value and its type code.
#pragma once

#include <cstddef>

#include "host/basic_types.h"

extern "C" {

union Hpar {
  INT4_8 l;
  double d;
  char* s;
  double f;  // the old name of d
  void* h;   // a handle
};

struct Hcpar {
  Hpar par;
  HINT type;
};

}  // extern "C"

inline constexpr HINT UNDEF_PAR = 0;
inline constexpr HINT LONG_PAR = 1;
inline constexpr HINT FLOAT_PAR = 2;
inline constexpr HINT DOUBLE_PAR = FLOAT_PAR;
inline constexpr HINT STRING_PAR = 4;
inline constexpr HINT MIXED_PAR = 8;
inline constexpr HINT HANDLE_PAR = 16;

static_assert(sizeof(Hpar) == 8 && alignof(Hpar) == 8);
static_assert(sizeof(Hcpar) == 16 && alignof(Hcpar) == 8);
static_assert(offsetof(Hcpar, par) == 0 && offsetof(Hcpar, type) == 8);
