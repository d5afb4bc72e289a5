// Looking at the libraries of the test process the same way on every system.
#pragma once

#include <string>

namespace kstest {

// True when the library file at `path` is loaded in this process; never loads it.
bool IsLoaded(const std::string& path);

// The camera library's file in `directory`, formed as the module forms it.
std::string CameraLibraryIn(const std::string& directory);

}  // namespace kstest
