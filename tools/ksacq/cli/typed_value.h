// A command-line word turned into the value a parameter write sends: as a HALCON user writes it
// (a whole number, else a number, else a text), or forced to one type.
#pragma once

#include <optional>
#include <string>

#include "tools/ksacq/cli/invocation.h"

namespace ksacq {

// The value, or nothing when the word is no value of the forced type, or a number that is not
// finite ("nan", "inf": written bare or with --float alike).
std::optional<host::Value> TypedValue(const std::string& word, ValueType type);

// "integer", "float" or "text".
const char* ValueTypeName(const host::Value& value);

}  // namespace ksacq
