// The one host of a ksacq process: found and loaded by the first step that needs it, then kept
// until the process ends (the host keeps the interfaces it loaded).
#pragma once

#include <string>

#include "tools/ksacq/host/c_interface.h"
#include "tools/ksacq/host/host_search.h"

namespace ksacq::host {

struct HostProblem {
  std::string cause;
  std::string fix;
};

// The loaded host, or null with what went wrong and what to do. Asked again with other search
// options, the process's host stays the one loaded first.
const CInterface* LoadHost(const HostSearch& search, HostProblem* problem);

}  // namespace ksacq::host
