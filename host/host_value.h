// The values an operator takes and answers: an integer, a float or a text, the three kinds a
// host value cell or tuple element carries. Shared by the stand-in host and ksacq (each names it
// in its own namespace); the module never includes it.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace kshostvalue {

using Value = std::variant<int64_t, double, std::string>;

// The text that stands for "the interface's default" in an open argument.
inline constexpr std::string_view kDefaultText = "default";
inline Value DefaultValue() {
  return std::string(kDefaultText);
}

inline bool IsDefault(const Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text != nullptr && *text == kDefaultText;
}

// A command-line word as a value: a whole number, else a number, else the text itself.
inline Value ParseValue(std::string_view text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  int64_t whole = 0;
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

// The value written back as text that ParseValue reads as the same value (floats in their
// shortest exact form, with a point when whole).
inline std::string ValueText(const Value& value) {
  if (const auto* whole = std::get_if<int64_t>(&value)) return std::to_string(*whole);
  if (const auto* number = std::get_if<double>(&value)) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), *number);
    if (error != std::errc()) return {};
    std::string text(buffer, end);
    // A whole float keeps a point, so that the text reads back as a float, not an integer.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
  }
  return std::get<std::string>(value);
}

}  // namespace kshostvalue
