// The operators' values: an integer, a float or a text, as the host's value cells carry them.
#pragma once

#include "host/host_value.h"

namespace kshost {

using kshostvalue::DefaultValue;
using kshostvalue::IsDefault;
using kshostvalue::kDefaultText;
using kshostvalue::ParseValue;
using kshostvalue::Value;
using kshostvalue::ValueText;

}  // namespace kshost
