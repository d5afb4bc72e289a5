// Whether the registry file reads, for a message that names the file and the reason: the
// module's own loader says nothing about a registry it cannot read, so a tool that finds the
// camera library unloaded asks here.
#pragma once

#include <string>

namespace platform::posix {

struct RegistryFileCheck {
  std::string path;         // the file the module reads
  bool is_default = false;  // KESTROLANE_REGISTRY is unset or empty
  std::string problem;      // why it cannot be read ("no such file"); empty when it reads
};

RegistryFileCheck CheckRegistryFile();

}  // namespace platform::posix
