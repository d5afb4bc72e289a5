#include "sim/host/c_interface/control_values.h"

#include <cstdint>

#include "sim/host/c_interface/tuple_layout.h"
#include "sim/host/c_interface/tuple_store.h"

namespace kscapi {

kshost::Result WrongCount(Parameter parameter, int64_t given, const char* wanted) {
  return kshost::Result{kshost::kHostWrongValueCount,
                        std::string(parameter.name) + " has " + std::to_string(given) +
                            " value(s), wanted " + wanted + ": " +
                            kshost::StatusText(kshost::kHostWrongValueCount)};
}

kshost::Result WrongType(Parameter parameter, const char* wanted) {
  return kshost::Result{kshost::kHostWrongValueType,
                        std::string(parameter.name) + " must be " + wanted + ": " +
                            kshost::StatusText(kshost::kHostWrongValueType)};
}

kshost::Result Values(const Htuple& t, Parameter parameter, size_t minimum,
                      std::vector<kshost::Value>* values) {
  if (!WellFormed(t)) return WrongType(parameter, "a tuple");
  if (t.num < static_cast<Hlong>(minimum)) {
    return WrongCount(parameter, t.num, minimum == 1 ? "at least 1" : "more");
  }
  std::vector<kshost::Value> read;
  read.reserve(static_cast<size_t>(t.num));
  for (Hlong i = 0; i < t.num; ++i) {
    Hcpar cell{};
    ReadElement(t, i, &cell);
    switch (cell.type) {
      case LONG_PAR:
        read.emplace_back(static_cast<int64_t>(cell.par.l));
        break;
      case FLOAT_PAR:
        read.emplace_back(cell.par.d);
        break;
      case STRING_PAR:
        read.emplace_back(std::string(cell.par.s != nullptr ? cell.par.s : ""));
        break;
      default:
        return WrongType(parameter, "integers, floats or texts");
    }
  }
  *values = std::move(read);
  return {};
}

kshost::Result OneValue(const Htuple& t, Parameter parameter, kshost::Value* value) {
  if (WellFormed(t) && t.num != 1) return WrongCount(parameter, t.num, "1");
  std::vector<kshost::Value> values;
  if (kshost::Result result = Values(t, parameter, 1, &values); !result.ok()) return result;
  *value = std::move(values.front());
  return {};
}

kshost::Result OneText(const Htuple& t, Parameter parameter, std::string* text) {
  kshost::Value value;
  if (kshost::Result result = OneValue(t, parameter, &value); !result.ok()) return result;
  if (const auto* words = std::get_if<std::string>(&value)) {
    *text = *words;
    return {};
  }
  return WrongType(parameter, "a text");
}

kshost::Result OneNumber(const Htuple& t, Parameter parameter, double* number) {
  kshost::Value value;
  if (kshost::Result result = OneValue(t, parameter, &value); !result.ok()) return result;
  if (const auto* whole = std::get_if<int64_t>(&value)) {
    *number = static_cast<double>(*whole);
    return {};
  }
  if (const auto* real = std::get_if<double>(&value)) {
    *number = *real;
    return {};
  }
  return WrongType(parameter, "a number");
}

kshost::Result HandleNumber(const Htuple& t, Parameter parameter, int64_t* handle) {
  if (!WellFormed(t)) return WrongType(parameter, "an acquisition handle");
  if (t.num != 1) return WrongCount(parameter, t.num, "1");
  Hcpar cell{};
  ReadElement(t, 0, &cell);
  if (HandleFromCell(cell, handle)) return {};
  return WrongType(parameter, "an acquisition handle");
}

void HandleTuple(int64_t handle, Htuple* t) {
  MakeEmpty(t);
  t->val.h = reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
  t->type = HANDLE_PAR;
  t->num = 1;
}

}  // namespace kscapi
