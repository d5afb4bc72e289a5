// Values as ksacq shows them: integers as written, floats always with a point or exponent so
// their type shows, texts in double quotes; and the same values as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/ksacq/host/value.h"

namespace ksacq {

std::string DisplayValue(const host::Value& value);
// The values separated by ", ".
std::string DisplayValues(const std::vector<host::Value>& values);

nlohmann::ordered_json JsonValue(const host::Value& value);
nlohmann::ordered_json JsonValues(const std::vector<host::Value>& values);

}  // namespace ksacq
