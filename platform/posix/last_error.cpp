/*
 * Keeps one Win32-numbered error per thread and translates errno values into that numbering
 * through a table. A stored number stays until the same thread sets another, so it says something
 * only straight after a failure.
 */
#include "platform/posix/last_error.h"

#include <cerrno>

#include "platform/platform.h"

namespace platform {
namespace {

thread_local uint32_t t_last_error = 0;

struct ErrnoMapping {
  int errno_value;
  uint32_t win32_error;
};

// ENOENT becomes 2 but ENOTDIR 3, while EACCES, EPERM and EROFS all become 5.
constexpr ErrnoMapping kErrnoMappings[] = {
    {ENOENT, static_cast<uint32_t>(kFileNotFound)},
    {ENOTDIR, posix::kErrorPathNotFound},
    {EACCES, static_cast<uint32_t>(kAccessDenied)},
    {EPERM, static_cast<uint32_t>(kAccessDenied)},
    {EROFS, static_cast<uint32_t>(kAccessDenied)},
    {ENAMETOOLONG, posix::kErrorFilenameExcedRange},
    {ENOMEM, posix::kErrorNotEnoughMemory},
    {EINVAL, static_cast<uint32_t>(kInvalidParameter)},
    {ERANGE, posix::kErrorInsufficientBuffer},
};

}  // namespace

uint32_t GetLastError() {
  return t_last_error;
}

namespace posix {

void SetLastError(uint32_t error) {
  t_last_error = error;
}

uint32_t Win32ErrorFromErrno(int error) {
  for (const ErrnoMapping& mapping : kErrnoMappings) {
    if (mapping.errno_value == error) return mapping.win32_error;
  }
  // An errno without a row, such as EIO, answers 31, so no failure reads as 0.
  return kErrorGenFailure;
}

}  // namespace posix
}  // namespace platform
