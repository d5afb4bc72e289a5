#include "camlib/camera_table.h"

namespace {

// Stand-ins for called entries that the library does not export: a failed call, outputs untouched.
#define KS_CAMERA_CALLED(name, params)    \
  CameraSdkStatus Missing_##name params { \
    return kCameraStatusNotExported;      \
  }
#define KS_CAMERA_BOUND(name)
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND

constexpr CameraFunctionTable StandInTable() {
  CameraFunctionTable table{};
#define KS_CAMERA_CALLED(name, params) table.name = &Missing_##name;
#define KS_CAMERA_BOUND(name) table.name = nullptr;
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
  return table;
}

}  // namespace

const char* const kCameraFunctionNames[kCameraFunctionCount] = {
#define KS_CAMERA_CALLED(name, params) #name,
#define KS_CAMERA_BOUND(name) #name,
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
};

const bool kCameraFunctionCalled[kCameraFunctionCount] = {
#define KS_CAMERA_CALLED(name, params) true,
#define KS_CAMERA_BOUND(name) false,
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
};

namespace {
#define KS_CAMERA_CALLED(name, params) +1
#define KS_CAMERA_BOUND(name) +1
// Each name adds +1 to the 0: three names would give 0 +1 +1 +1 = 3.
constexpr size_t kListed = 0
#include "camlib/camera_functions.inc"
    ;
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
#define KS_CAMERA_CALLED(name, params) +1
#define KS_CAMERA_BOUND(name)
constexpr size_t kListedCalled = 0
#include "camlib/camera_functions.inc"
    ;
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
static_assert(kListed == kCameraFunctionCount, "the function list must hold 320 names");
static_assert(kListedCalled == kCameraCalledFunctionCount, "81 of the names are called");
// Holds only if function pointers and void* have the same size, which the cast in
// BindCameraFunctions also relies on.
static_assert(sizeof(CameraFunctionTable) == kCameraFunctionCount * sizeof(void*));
}  // namespace

CameraFunctionTable g_Camera = StandInTable();

size_t BindCameraFunctions(CameraFunctionTable& table, CameraSymbolLookup lookup, void* context) {
  size_t found = 0;
  const CameraFunctionTable stand_in = StandInTable();
  // A flat run of "entry = lookup(name)": the list above keeps the order of binding.
#define KS_CAMERA_CALLED(name, params)                          \
  if (void* entry = lookup(context, #name)) {                   \
    table.name = reinterpret_cast<decltype(table.name)>(entry); \
    ++found;                                                    \
  } else {                                                      \
    table.name = stand_in.name;                                 \
  }
#define KS_CAMERA_BOUND(name)          \
  table.name = lookup(context, #name); \
  if (table.name != nullptr) ++found;
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
  return found;
}
