/*
 * Asks the system's loader whether a library is already in the process, and builds the camera
 * library's path.
 */
#include "tests/support/loaded_library.h"

#if defined(_WIN32)
#include "platform/win32/windows_api.h"
#else
#include <dlfcn.h>
#endif

#include "platform/platform.h"

namespace kstest {

bool IsLoaded(const std::string& path) {
#if defined(_WIN32)
  return GetModuleHandleA(path.c_str()) != nullptr;
#else
  // RTLD_NOLOAD gives a handle only if the library is already present, and that handle counts as a
  // reference.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  dlclose(library);  // the probe's own reference
  return true;
#endif
}

std::string CameraLibraryIn(const std::string& directory) {
  return directory + platform::kPathSeparator + platform::kCameraLibraryFile;
}

}  // namespace kstest
