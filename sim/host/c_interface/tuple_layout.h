// How the C interface keeps a tuple's elements, and reading them back. An empty tuple has no
// array; a tuple of one element keeps it in place (in `val`, typed by `type`) without an array;
// any other has an array in `elem` of its pure type, or of Hcpar cells when it is MIXED_PAR.
// Readers trust nothing of a tuple but its members: a count without an array is refused.
#pragma once

#include <cstdint>

#include "sim/host/c_interface/acquisition_c_api.h"

namespace kscapi {

inline bool InPlace(const Htuple& t) {
  return t.num == 1 && t.elem.l == nullptr;
}

// Whether the members describe elements that can be read.
inline bool WellFormed(const Htuple& t) {
  if (t.num < 0) return false;
  if (t.num == 0 || InPlace(t)) return true;
  if (t.elem.l == nullptr) return false;
  switch (t.type) {
    case LONG_PAR:
    case FLOAT_PAR:
    case STRING_PAR:
    case HANDLE_PAR:
    case MIXED_PAR:
      return true;
    default:
      return false;
  }
}

// The element at `index` as a cell (type UNDEF_PAR for an element never set); false past the end
// or for a tuple that is not well formed.
inline bool ReadElement(const Htuple& t, Hlong index, Hcpar* cell) {
  if (!WellFormed(t) || index < 0 || index >= t.num) return false;
  if (InPlace(t)) {
    *cell = Hcpar{t.val, t.type};
    return true;
  }
  Hcpar element{};
  element.type = t.type;
  switch (t.type) {
    case LONG_PAR:
      element.par.l = t.elem.l[index];
      break;
    case FLOAT_PAR:
      element.par.d = t.elem.d[index];
      break;
    case STRING_PAR:
      element.par.s = t.elem.s[index];
      break;
    case HANDLE_PAR:
      element.par.h = t.elem.h[index];
      break;
    default:
      element = t.elem.cpar[index];
      break;
  }
  *cell = element;
  return true;
}

// An acquisition handle's number from its element: a HANDLE_PAR element carries the number as
// its pointer value, an integer element (the simple mode's handle) as itself.
inline bool HandleFromCell(const Hcpar& cell, int64_t* handle) {
  if (cell.type == HANDLE_PAR) {
    *handle = static_cast<int64_t>(reinterpret_cast<uintptr_t>(cell.par.h));
    return true;
  }
  if (cell.type == LONG_PAR) {
    *handle = cell.par.l;
    return true;
  }
  return false;
}

}  // namespace kscapi
