// LoadLibrary, GetProcAddress and FreeLibrary over dlopen, dlsym and dlclose.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/last_error.h"

namespace platform {

const char* const kCameraLibraryFile = "KSCAMSDK_X64.so";
const char* const kPathSeparator = "/";

namespace {

// dlopen does not say why it failed, so the file itself tells: a path the system refuses for its
// length, a file that is not there, or one that is there but is no loadable library. A bare name
// is searched for on the library path, where there is no one file to examine.
uint32_t LoadFailureError(const char* path) {
  if (std::strchr(path, '/') == nullptr) {
    return std::strlen(path) > NAME_MAX ? posix::kErrorFilenameExcedRange
                                        : posix::kErrorModNotFound;
  }
  struct stat status {};
  if (stat(path, &status) == 0) return posix::kErrorBadExeFormat;
  switch (errno) {
    case ENAMETOOLONG:
      return posix::kErrorFilenameExcedRange;
    case ENOENT:
    case ENOTDIR:
      return posix::kErrorModNotFound;
    default:
      return posix::Win32ErrorFromErrno(errno);
  }
}

}  // namespace

LibraryHandle LoadLibrary(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    posix::SetLastError(static_cast<uint32_t>(kInvalidParameter));
    return nullptr;
  }
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) posix::SetLastError(LoadFailureError(path));
  return library;
}

void* GetProcAddress(LibraryHandle library, const char* name) {
  // A null handle would make dlsym search the whole process (RTLD_DEFAULT); refuse it instead.
  if (library == nullptr || name == nullptr) {
    posix::SetLastError(static_cast<uint32_t>(kInvalidParameter));
    return nullptr;
  }
  void* entry = dlsym(library, name);
  if (entry == nullptr) posix::SetLastError(posix::kErrorProcNotFound);
  return entry;
}

bool FreeLibrary(LibraryHandle library) {
  if (library == nullptr) {
    posix::SetLastError(posix::kErrorInvalidHandle);
    return false;
  }
  if (dlclose(library) != 0) {
    posix::SetLastError(posix::kErrorInvalidHandle);
    return false;
  }
  return true;
}

}  // namespace platform
