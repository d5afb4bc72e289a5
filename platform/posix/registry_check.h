// The registry file's check on POSIX, where there always is a file (see
// platform/registry_file_check.h).
#pragma once

#include "platform/registry_file_check.h"

namespace platform::posix {

using platform::RegistryFileCheck;

RegistryFileCheck CheckRegistryFile();

}  // namespace platform::posix
