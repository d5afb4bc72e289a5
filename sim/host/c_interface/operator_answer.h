// How every operator of the C interface answers: the status, and on failure the detailed text
// kept for the thread; while the check "give_error" is on (the default) a failure is printed on
// standard error and ends the program, as the host does for a C program.
#pragma once

#include <functional>

#include "sim/host/c_interface/acquisition_c_api.h"
#include "sim/host/runtime/host_status.h"

namespace kscapi {

void SetGiveError(bool on);

// Runs the operator's body; an exception (out of memory) answers kHostOutOfMemory.
Herror Answer(const char* operation, const std::function<kshost::Result()>& body);

}  // namespace kscapi
