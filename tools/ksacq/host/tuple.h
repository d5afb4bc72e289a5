// A host tuple owned by ksacq: made from values through the C interface's tuple functions,
// read back into values, destroyed with it.
#pragma once

#include <optional>
#include <vector>

#include "tools/ksacq/host/c_interface.h"
#include "tools/ksacq/host/value.h"

namespace ksacq::host {

class Tuple {
 public:
  // An empty tuple (the record's static initialiser), e.g. for an operator's output.
  explicit Tuple(const CFunctions& c) : c_(c) {}
  Tuple(const CFunctions& c, const Value& value);
  Tuple(const CFunctions& c, const std::vector<Value>& values);
  ~Tuple();
  Tuple(const Tuple&) = delete;
  Tuple& operator=(const Tuple&) = delete;

  // The record, passed by value to an operator's input.
  const Htuple& get() const { return tuple_; }
  // For an operator's output: whatever it held is destroyed first.
  Htuple* out();

  // The elements as values; nothing when one is no integer, float or text (a handle).
  std::optional<std::vector<Value>> Values() const;
  // The one integer element (a pointer or a count); nothing otherwise.
  std::optional<int64_t> Integer() const;
  // The one text element; nothing otherwise.
  std::optional<std::string> Text() const;

 private:
  const CFunctions& c_;
  Htuple tuple_{};
};

}  // namespace ksacq::host
