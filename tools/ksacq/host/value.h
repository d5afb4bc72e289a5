// The operators' values as ksacq handles them: an integer, a float or a text, the three kinds a
// host tuple element carries.
#pragma once

#include "host/host_value.h"

namespace ksacq::host {

using kshostvalue::DefaultValue;
using kshostvalue::IsDefault;
using kshostvalue::kDefaultText;
using kshostvalue::ParseValue;
using kshostvalue::Value;
using kshostvalue::ValueText;

}  // namespace ksacq::host
