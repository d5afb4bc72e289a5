/*
 * Turns operator values into host cells and back. A text cell points into a string the list owns,
 * so its pointer holds until the next Assign or the end of the list, while ReadCell copies the
 * text out and leaves the value independent of the cell.
 */
#include "sim/host/runtime/value_cells.h"

namespace kshost::internal {

void CellList::Assign(const std::vector<Value>& values) {
  texts_.clear();
  cells_.clear();
  cells_.reserve(values.size());
  for (const Value& value : values) {
    Hcpar cell{};
    if (const auto* whole = std::get_if<int64_t>(&value)) {
      cell.par.l = *whole;
      cell.type = LONG_PAR;
    } else if (const auto* number = std::get_if<double>(&value)) {
      cell.par.d = *number;
      cell.type = DOUBLE_PAR;
    } else {
      cell.par.s = texts_.emplace_back(std::get<std::string>(value)).data();
      cell.type = STRING_PAR;
    }
    cells_.push_back(cell);
  }
}

bool ReadCell(const Hcpar& cell, Value* value) {
  switch (cell.type) {
    case LONG_PAR:
      *value = cell.par.l;
      return true;
    case DOUBLE_PAR:
      *value = cell.par.d;
      return true;
    case STRING_PAR:
      if (cell.par.s == nullptr) return false;
      *value = std::string(cell.par.s);
      return true;
    default:
      return false;
  }
}

}  // namespace kshost::internal
