// Finding the interface module: a path as given; else the runtime's search (the folders of
// KESTROLANE_INTERFACE_PATH, or beside the runtime library); and, when that variable is not set,
// also the folders around the ksacq program, so that ksacq runs from the build tree and from an
// installed bin/ + lib/ layout without any setting.
#pragma once

#include <memory>
#include <string>

#include "sim/host/runtime/interface_loader.h"

namespace ksacq {

// The module file that search finds, without loading it; when there is none, the result (status
// kHostInterfaceNotFound) names every file tried.
kshost::Result FindInterfaceFile(const std::string& name_or_path, std::string* path);

kshost::Result FindAndLoadInterface(const std::string& name_or_path,
                                    std::unique_ptr<kshost::Interface>* loaded);

}  // namespace ksacq
