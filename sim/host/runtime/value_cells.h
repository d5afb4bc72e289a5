// Host value cells built from operator values, with the texts they point at kept alive beside
// them, and values read back from cells the interface wrote.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host/host_types.h"
#include "sim/host/runtime/values.h"

namespace kshost::internal {

class CellList {
 public:
  CellList() = default;
  explicit CellList(const std::vector<Value>& values) { Assign(values); }
  CellList(const CellList&) = delete;
  CellList& operator=(const CellList&) = delete;

  void Assign(const std::vector<Value>& values);

  Hcpar* data() { return cells_.empty() ? nullptr : cells_.data(); }
  int32_t size() const { return static_cast<int32_t>(cells_.size()); }

 private:
  std::deque<std::string> texts_;  // a deque keeps each text where it is as more are added
  std::vector<Hcpar> cells_;
};

// False for a cell of an unknown type or a text cell without text.
bool ReadCell(const Hcpar& cell, Value* value);

}  // namespace kshost::internal
