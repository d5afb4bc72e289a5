// Writing tuples: creating, setting, growing and destroying them, with every array and text in
// the program's memory of the host runtime (counted, and failable by its fault point). A write
// that fails leaves the tuple as it was.
#pragma once

#include <string>
#include <vector>

#include "sim/host/c_interface/tuple_layout.h"
#include "sim/host/runtime/values.h"

namespace kscapi {

// Where an allocation is made, for the leak report: the caller's file and line of a checked
// tuple function, or the name of the function or operator (line 0).
struct Origin {
  const char* file;
  int64_t line;
};

void MakeEmpty(Htuple* t);
void Destroy(Htuple* t);
// A tuple of `length` elements: of `type` (zero, 0.0, empty texts, null handles), or of no type
// yet (MIXED_PAR cells of UNDEF_PAR) when `type` is UNDEF_PAR or MIXED_PAR.
Herror Create(Htuple* t, Hlong length, int type, Origin origin);
// Sets the element at `index`, growing the tuple (and turning it MIXED_PAR when the types or a
// gap call for it). A text is copied.
Herror SetElement(Htuple* t, Hlong index, const Hcpar& cell, Origin origin);

// A fresh tuple of the values (integers, floats, texts), in place when there is one; on failure
// *t is empty.
Herror FromValues(Htuple* t, const std::vector<kshost::Value>& values, Origin origin);

}  // namespace kscapi
