// The Win32 declarations for the tests' own use of the system, without the macros that would
// rename min/max or the platform layer's functions (LoadLibrary stands for LoadLibraryA there).
#pragma once

#if defined(_WIN32)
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
#endif
