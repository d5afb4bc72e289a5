// The camera library function table: one entry per exported name, filled by name at load time.
//
// Called entries are typed; an entry the library does not export is bound to a stand-in that
// answers kCameraStatusNotExported and writes nothing, so no caller ever reaches a null pointer.
#pragma once

#include <cstddef>

#include "camlib/camera_types.h"

struct CameraFunctionTable {
#define KS_CAMERA_CALLED(name, params) CameraSdkStatus(*name) params;
#define KS_CAMERA_BOUND(name) void* name;
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
};

inline constexpr size_t kCameraFunctionCount = 320;
inline constexpr size_t kCameraCalledFunctionCount = 81;

// The names in binding order, and which of them the module calls.
extern const char* const kCameraFunctionNames[kCameraFunctionCount];
extern const bool kCameraFunctionCalled[kCameraFunctionCount];

// Looks a name up in a loaded library; answers null when it is not exported.
using CameraSymbolLookup = void* (*)(void* context, const char* name);

// Fills every entry through the lookup, in binding order. Called entries that come back null get
// their stand-in. Answers the number of names the lookup found.
size_t BindCameraFunctions(CameraFunctionTable& table, CameraSymbolLookup lookup, void* context);

// The module's table: entries stand-ins until the library is loaded.
extern CameraFunctionTable g_Camera;
