// What to do about a failed operation: one fix per operation and status, for the error line.
#pragma once

#include <string>

#include "host/host_types.h"

namespace ksacq {

enum class Operation { kLoad, kOpen, kInfo, kStart, kSet, kGet, kGrab, kGrabAsync, kClose };

// The fix for `status` from `operation` on `subject` (a parameter or query name, where there is
// one); empty when there is nothing better to say than the cause.
std::string FixFor(Operation operation, Herror status, const std::string& subject);

}  // namespace ksacq
