/*
 * Turns host values into readable text and into JSON that keeps each value's type; the list forms
 * apply the single-value forms element by element.
 */
#include "tools/ksacq/cli/value_text.h"

namespace ksacq {

std::string DisplayValue(const host::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
  // Floats keep their point (ValueText sees to it), so a value reads back with its type.
  return host::ValueText(value);
}

std::string DisplayValues(const std::vector<host::Value>& values) {
  std::string shown;
  for (const host::Value& value : values) {
    // Empty only before the first value: even an empty text shows as two quotes, so its separator
    // is not lost.
    if (!shown.empty()) shown += ", ";
    shown += DisplayValue(value);
  }
  return shown;
}

nlohmann::ordered_json JsonValue(const host::Value& value) {
  if (const auto* whole = std::get_if<int64_t>(&value)) return *whole;
  if (const auto* number = std::get_if<double>(&value)) return *number;
  return std::get<std::string>(value);
}

nlohmann::ordered_json JsonValues(const std::vector<host::Value>& values) {
  // Starting as an array makes an empty list come out as [] rather than null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const host::Value& value : values) list.push_back(JsonValue(value));
  return list;
}

}  // namespace ksacq
