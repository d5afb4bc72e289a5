// Prototypes of the camera library's called entry points, for the libraries that implement them
// (the simulated library includes this, so a signature cannot drift from what the module calls).
#pragma once

#include "camlib/camera_types.h"

#if defined(_WIN32)
#define KS_CAMERA_API extern "C" __declspec(dllexport)
#else
#define KS_CAMERA_API extern "C" __attribute__((visibility("default")))
#endif

#define KS_CAMERA_CALLED(name, params) KS_CAMERA_API CameraSdkStatus name params;
#define KS_CAMERA_BOUND(name)
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
