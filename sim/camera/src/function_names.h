// The names of the camera library's called functions as texts, made from the list the module
// binds (camlib/camera_functions.inc): names::CameraPlay is "CameraPlay". The simulated library
// records, injects and overrides calls under these, so a name it uses is one the list has.
#pragma once

namespace kssim::names {

#define KS_CAMERA_CALLED(name, params) inline constexpr const char name[] = #name;
#define KS_CAMERA_BOUND(name)
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND

}  // namespace kssim::names
