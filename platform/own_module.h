// The module (program or library) that the calling code is part of, for GetModuleFileName.
#pragma once

#include "platform/platform.h"

namespace platform {

// The platform layer is a static library, so each program or library that links it has a copy
// of its own: the answer is the module that linked this one. POSIX: an address inside it;
// Windows: its instance handle.
ModuleHandle OwnModule();

}  // namespace platform
