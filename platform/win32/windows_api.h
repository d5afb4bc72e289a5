// The Win32 declarations, then the platform layer's own, without the macros of <windows.h> that
// would rename them (LoadLibrary, MessageBox, ... stand for their A and W forms there). The
// Win32 sources, and the tests' own calls of the system, include this instead of platform.h.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef GetCurrentDirectory
#undef GetModuleFileName
#undef LoadLibrary
#undef MessageBox
#undef RegCreateKey
#undef RegOpenKey

#include "platform/platform.h"
