// LoadLibrary, GetProcAddress and FreeLibrary: the system loader.
#include "platform/win32/windows_api.h"

namespace platform {

const char* const kCameraLibraryFile = "KSCAMSDK_X64.dll";
const char* const kPathSeparator = "\\";

LibraryHandle LoadLibrary(const char* path) {
  return ::LoadLibraryA(path);
}

void* GetProcAddress(LibraryHandle library, const char* name) {
  // Null arguments are refused before the system sees them, with the last error set so that the
  // caller can still ask for a reason.
  if (library == nullptr || name == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The address comes back untyped; the caller must cast it to the function's true type before
  // calling.
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

bool FreeLibrary(LibraryHandle library) {
  return ::FreeLibrary(static_cast<HMODULE>(library)) != FALSE;
}

}  // namespace platform
