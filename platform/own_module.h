// The module (program or library) that the calling code is part of, for GetModuleFileName.
#pragma once

#include "platform/platform.h"

namespace platform {

// The platform layer is a static library, so each program or library that links it has a copy
// of its own: the answer is the module that linked this one. POSIX: an address inside it;
// Windows: its instance handle.
ModuleHandle OwnModule();

// Keeps the library that linked this one loaded until the process ends, so that a thread of its
// own never runs on in code that an unload took away; its static destructors then run only at
// the process's end. True when that holds. POSIX: an unload waits for such a thread in the
// library's destructors, so nothing needs keeping. Windows: the library is pinned.
bool KeepOwnModuleLoaded();

}  // namespace platform
