// The camera library functions a trace records: the called entries of the module's function
// list, numbered in its order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "camlib/camera_types.h"

namespace kstrace {

enum class CallId : uint16_t {
#define KS_CAMERA_CALLED(name, params) name,
#define KS_CAMERA_BOUND(name)
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
  kCount
};

inline constexpr size_t kCallCount = static_cast<size_t>(CallId::kCount);

inline constexpr const char* kCallNames[kCallCount] = {
#define KS_CAMERA_CALLED(name, params) #name,
#define KS_CAMERA_BOUND(name)
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
};

}  // namespace kstrace
