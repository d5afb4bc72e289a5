/*
 * Reads text as an integer, else a float, else keeps it as text, and writes values so that numbers
 * read back as the same kind.
 */
#include "tools/ksacq/host/value.h"

#include <charconv>
#include <system_error>

namespace ksacq::host {

bool IsDefault(const Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text != nullptr && *text == kDefaultText;
}

Value ParseValue(std::string_view text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  int64_t whole = 0;
  // The whole text must be consumed: "12.5" stops at the point and becomes a float, "12mm" stays
  // text. An integer too large for int64_t also falls through to the float.
  if (const auto [end, error] = std::from_chars(first, last, whole);
      error == std::errc() && end == last && !text.empty()) {
    return whole;
  }
  double number = 0;
  if (const auto [end, error] = std::from_chars(first, last, number);
      error == std::errc() && end == last && !text.empty()) {
    return number;
  }
  return std::string(text);
}

std::string ValueText(const Value& value) {
  if (const auto* whole = std::get_if<int64_t>(&value)) return std::to_string(*whole);
  if (const auto* number = std::get_if<double>(&value)) {
    char buffer[64];
    // The shortest digits that read back to the same double: 5.0 gives "5", then "5.0" below,
    // while the 'n' leaves "inf" and "nan" alone.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), *number);
    if (error != std::errc()) return {};
    std::string text(buffer, end);
    // A whole float keeps a point, so that the text reads back as a float, not an integer.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
  }
  return std::get<std::string>(value);
}

}  // namespace ksacq::host
