// The operators' values: an integer, a float or a text, as the host's value cells carry them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "sim/host/runtime/host_control.h"

namespace kshost {

using Value = std::variant<int64_t, double, std::string>;

// The text that stands for "the interface's default" in an open argument.
inline constexpr std::string_view kDefaultText = "default";
inline Value DefaultValue() {
  return std::string(kDefaultText);
}
KS_HOST_CPP_API bool IsDefault(const Value& value);

// A command-line word as a value: a whole number, else a number, else the text itself.
KS_HOST_CPP_API Value ParseValue(std::string_view text);
// The value written back as text that ParseValue reads as the same value (floats in their
// shortest exact form, with a point when whole).
KS_HOST_CPP_API std::string ValueText(const Value& value);

}  // namespace kshost
