/*
 * Moves values between C++ and a host tuple through the function table in c_, which is held by
 * reference and so must outlive the Tuple. Both value constructors and Set pick the C function by
 * the variant's alternative. Values() does the reverse by each element's type, and Integer() and
 * Text() narrow its result to a single element.
 */
#include "tools/ksacq/host/tuple.h"

namespace ksacq::host {
namespace {

void Set(const CFunctions& c, Htuple* tuple, const Value& value, Hlong index) {
  if (const auto* whole = std::get_if<int64_t>(&value)) {
    c.F_set_i(tuple, *whole, index);
  } else if (const auto* number = std::get_if<double>(&value)) {
    c.F_set_d(tuple, *number, index);
  } else {
    c.F_set_s(tuple, std::get<std::string>(value).c_str(), index);
  }
}

}  // namespace

Tuple::Tuple(const CFunctions& c, const Value& value) : c_(c) {
  if (const auto* whole = std::get_if<int64_t>(&value)) {
    c_.F_create_tuple_i(&tuple_, *whole);
  } else if (const auto* number = std::get_if<double>(&value)) {
    c_.F_create_tuple_d(&tuple_, *number);
  } else {
    c_.F_create_tuple_s(&tuple_, std::get<std::string>(value).c_str());
  }
}

Tuple::Tuple(const CFunctions& c, const std::vector<Value>& values) : c_(c) {
  // The tuple gets its full length first, then each slot is filled by its index; an empty vector
  // gives length 0 and no Set calls.
  c_.F_create_tuple(&tuple_, static_cast<Hlong>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) Set(c_, &tuple_, values[i], static_cast<Hlong>(i));
}

Tuple::~Tuple() {
  c_.F_destroy_tuple(&tuple_);
}

Htuple* Tuple::out() {
  c_.F_destroy_tuple(&tuple_);
  // Back to the state of a fresh Tuple, so no pointer to destroyed elements stays in the record.
  tuple_ = Htuple{};
  return &tuple_;
}

std::optional<std::vector<Value>> Tuple::Values() const {
  const Hlong length = c_.Mlength_tuple(&tuple_, __FILE__, __LINE__);
  // Checked before the cast below, which would turn -1 into an enormous reserve.
  if (length < 0) return std::nullopt;
  std::vector<Value> values;
  values.reserve(static_cast<size_t>(length));
  for (Hlong i = 0; i < length; ++i) {
    switch (c_.Mget_type(&tuple_, i, __FILE__, __LINE__)) {
      case LONG_PAR:
        values.emplace_back(int64_t{c_.F_get_i(&tuple_, i)});
        break;
      case FLOAT_PAR:
        values.emplace_back(c_.F_get_d(&tuple_, i));
        break;
      case STRING_PAR: {
        const char* text = c_.F_get_s(&tuple_, i);
        // Building a std::string from null is undefined, so the whole read fails instead.
        if (text == nullptr) return std::nullopt;
        values.emplace_back(std::string(text));
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return values;
}

std::optional<int64_t> Tuple::Integer() const {
  const auto values = Values();
  // An empty tuple or {3, 4} gives nothing, and a single float 5.0 is not converted.
  if (!values || values->size() != 1) return std::nullopt;
  if (const auto* whole = std::get_if<int64_t>(&values->front())) return *whole;
  return std::nullopt;
}

std::optional<std::string> Tuple::Text() const {
  const auto values = Values();
  if (!values || values->size() != 1) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&values->front())) return *text;
  return std::nullopt;
}

}  // namespace ksacq::host
