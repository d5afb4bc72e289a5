// The acquisition operators' work, shared by the tuple and the simple forms: each takes the
// values already read and checked, and reaches the interface through the host runtime.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/host/c_interface/acquisition_c_api.h"
#include "sim/host/runtime/operators.h"

namespace kscapi {

kshost::Result GrabInto(const char* operation, int64_t handle, bool async, double max_delay,
                        Hobject* image);
kshost::Result SetParameter(int64_t handle, const std::string& name,
                            const std::vector<kshost::Value>& values);
kshost::Result GetParameter(int64_t handle, const std::string& name,
                            std::vector<kshost::Value>* values);
kshost::Result GrabStart(int64_t handle, double max_delay);

}  // namespace kscapi
