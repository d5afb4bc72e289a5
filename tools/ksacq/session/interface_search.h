// Finding the interface module file that the host would load, without loading it (for
// --version): a path as given; else hAcq<NAME> (with the edition's "xl") in the folders of the
// stand-in host's KESTROLANE_INTERFACE_PATH, else in the host's own folder, and, for a ksacq that
// runs from its build tree, where the build put the modules.
#pragma once

#include <string>

#include "tools/ksacq/host/c_interface.h"

namespace ksacq {

// The module file; false with every file tried in *tried.
bool FindInterfaceFile(const std::string& name_or_path, const host::CInterface& loaded,
                       host::Edition edition, std::string* path, std::string* tried);

}  // namespace ksacq
