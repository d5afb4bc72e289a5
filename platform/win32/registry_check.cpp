#include "platform/registry_file_check.h"

namespace platform {

// The registry is the system's own: there is no file to check.
std::optional<RegistryFileCheck> CheckRegistryFileIfAny() {
  return std::nullopt;
}

}  // namespace platform
