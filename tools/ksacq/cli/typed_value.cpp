/*
 * Reads a command-line word as the type asked for, returning nothing when the word does not fit,
 * and names the type of a finished value.
 */
#include "tools/ksacq/cli/typed_value.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace ksacq {
namespace {

// from_chars skips no blanks and takes no plus sign. It may stop early, so the end is compared
// too: \"12x\" reads 12, stops at the x and is refused, as is a number out of range.
template <typename Number>
std::optional<Number> WholeWord(const std::string& word) {
  Number number{};
  const char* first = word.data();
  const char* last = word.data() + word.size();
  const auto [end, error] = std::from_chars(first, last, number);
  if (word.empty() || error != std::errc() || end != last) return std::nullopt;
  return number;
}

}  // namespace

std::optional<host::Value> TypedValue(const std::string& word, ValueType type) {
  switch (type) {
    case ValueType::kAsWritten: {
      // "nan" and "inf" read as numbers, and no parameter takes them: refused as with --float.
      host::Value value = host::ParseValue(word);
      if (const auto* number = std::get_if<double>(&value); number && !std::isfinite(*number)) {
        return std::nullopt;
      }
      return value;
    }
    case ValueType::kText:
      return host::Value(word);
    case ValueType::kInteger:
      // \"3.0\" is refused here, since reading stops at the point.
      if (const auto whole = WholeWord<int64_t>(word)) return host::Value(*whole);
      return std::nullopt;
    case ValueType::kFloat:
      // from_chars also reads \"inf\" and \"nan\", hence the test for a finite number.
      if (const auto number = WholeWord<double>(word); number && std::isfinite(*number)) {
        return host::Value(*number);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

const char* ValueTypeName(const host::Value& value) {
  if (std::holds_alternative<int64_t>(value)) return "integer";
  if (std::holds_alternative<double>(value)) return "float";
  return "text";
}

}  // namespace ksacq
