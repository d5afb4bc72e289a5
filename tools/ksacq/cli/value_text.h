// Values as ksacq shows them: integers as written, floats always with a point or exponent so
// their type shows, texts in double quotes; and the same values as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/host/runtime/values.h"

namespace ksacq {

std::string DisplayValue(const kshost::Value& value);
// The values separated by ", ".
std::string DisplayValues(const std::vector<kshost::Value>& values);

nlohmann::ordered_json JsonValue(const kshost::Value& value);
nlohmann::ordered_json JsonValues(const std::vector<kshost::Value>& values);

}  // namespace ksacq
