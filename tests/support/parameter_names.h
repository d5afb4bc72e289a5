// The interface's additional parameter names in the order the interface lists them, taken from
// the module's parameter rows, for tests that go through every parameter.
#pragma once

#include <string>
#include <vector>

#include "acq/params/lists.h"

namespace kstest {

inline const std::vector<std::string> kAdditionalParameterNames(g_ParamsList.begin(),
                                                                g_ParamsList.end());

}  // namespace kstest
