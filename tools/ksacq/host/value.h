// The operators' values as ksacq handles them: an integer, a float or a text, the three kinds a
// host tuple element carries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace ksacq::host {

using Value = std::variant<int64_t, double, std::string>;

// The text that stands for "the interface's default" in an open argument.
inline constexpr std::string_view kDefaultText = "default";
inline Value DefaultValue() {
  return std::string(kDefaultText);
}
bool IsDefault(const Value& value);

// A command-line word as a value: a whole number, else a number, else the text itself.
Value ParseValue(std::string_view text);
// The value written back as text that ParseValue reads as the same value (floats in their
// shortest exact form, with a point when whole).
std::string ValueText(const Value& value);

}  // namespace ksacq::host
