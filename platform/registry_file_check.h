// Whether the registry file reads, for a message that names the file and the reason: the
// module's own loader says nothing about a registry it cannot read, so a tool that finds the
// camera library unloaded asks here. Only POSIX keeps the registry in a file.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct RegistryFileCheck {
  std::string path;         // the file the module reads
  bool is_default = false;  // KESTROLANE_REGISTRY is unset or empty
  std::string problem;      // why it cannot be read ("no such file"); empty when it reads
};

// Nothing where the registry is the system's own (Windows).
std::optional<RegistryFileCheck> CheckRegistryFileIfAny();

}  // namespace platform
