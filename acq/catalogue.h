// The catalogue queries ("_range", "_values", "_description"), answered from the parameter rows,
// and the answer cells they write.
#pragma once

#include <cstdint>

#include "acq/params/lists.h"
#include "acq/params/value_texts.h"
#include "host/host_types.h"

// The most cells an answer writes ("noise_reduction_3d_values").
inline constexpr int32_t kMaxAnswerCells = 8;

// Answer cells. Texts handed to the host are the module's own (constants or texts it keeps);
// the host only reads them.
inline void PutTextCell(Hcpar& cell, const char* text) {
  cell.par.s = const_cast<char*>(text);
  cell.type = STRING_PAR;
}
inline void PutIntegerCell(Hcpar& cell, int64_t value) {
  cell.par.l = value;
  cell.type = LONG_PAR;
}
inline void PutFloatCell(Hcpar& cell, double value) {
  cell.par.d = value;
  cell.type = DOUBLE_PAR;
}

// The catalogue answerers. Each takes the whole query (name and suffix), compares it ignoring
// letter case, and answers 2 after filling the cells, or 5321 without writing anything.
Herror GetParamRange(const char* query, Hcpar* cells, int32_t* count);
Herror GetParamValues(const char* query, Hcpar* cells, int32_t* count);
Herror GetParamDescription(const char* query, Hcpar* cell);
