// The version a module file carries: the build stamps "<file name> version <x.y.z>" into it
// (hAcqKestrolane.so: "hAcqKestrolane version 1.0.0"), read here from the file without loading
// it, since the module exports nothing but FGInit.
#pragma once

#include <string>

namespace ksacq {

// The version text of the module file at `path`; empty when the file cannot be read or carries
// no stamp.
std::string ModuleFileVersion(const std::string& path);

}  // namespace ksacq
