// Opening a key in a registry file's bytes rather than in the file itself: the same checks and
// answers as RegOpenKey on a file holding those bytes, without touching the disk. It lets the
// parser and the key calls be exercised at full speed (the fuzz target) and compared with the
// file-backed calls (the corpus replay).
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace platform::posix {

Status RegOpenKeyInFileBytes(std::string_view file, RegistryRoot root, const char* sub_key,
                             RegistryKey* key);

}  // namespace platform::posix
