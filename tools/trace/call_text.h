// Calls as a person reads them: `#12 t1 CameraGetRotate(1, ->90) = 0`. Inputs by value (records
// by their key members), outputs after "->", frames by their buffer and size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/trace/call_record.h"

namespace kstrace {

// Arrays (weights, device tables) are shown up to this many entries, then a count of the rest.
inline constexpr size_t kDefaultMaxElements = 64;

// A status the camera library answered, a failure with its name: `-12 (timeout)`; success and
// numbers the library is not known to answer stay bare.
std::string StatusText(int32_t status);
std::string ParamText(const Param& param, bool with_outputs,
                      size_t max_elements = kDefaultMaxElements);
// The call without its number: `CameraSetMirror(1, 0, 1) = 0`; with_outputs false leaves out
// what the call answered (a call not yet made). Texts from the trace come escaped.
std::string CallText(const std::string& function, const CallRecord& call, bool with_outputs,
                     size_t max_elements = kDefaultMaxElements);

}  // namespace kstrace
