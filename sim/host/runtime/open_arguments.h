// The open arguments turned into the instance record's open parameters, "default" replaced by
// the interface record's defaults.
#pragma once

#include <vector>

#include "host/host_types.h"
#include "sim/host/runtime/host_status.h"
#include "sim/host/runtime/operators.h"

namespace kshost::internal {

// Writes the open parameters and the gain into `instance`, and the generic values into
// `generic`; touches nothing else of the record. kHostWrongOpenArgument names the argument.
Result ResolveOpenArguments(const FGClass& record, const OpenArguments& arguments,
                            FGInstance* instance, std::vector<Value>* generic);

}  // namespace kshost::internal
