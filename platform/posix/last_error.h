// The calling thread's last error number, in Win32 numbering, as GetLastError answers it.
#pragma once

#include <cstdint>
#include <new>

namespace platform::posix {

// The Win32 error numbers the POSIX layer reports beyond the registry statuses of platform.h.
inline constexpr uint32_t kErrorPathNotFound = 3;          // ERROR_PATH_NOT_FOUND
inline constexpr uint32_t kErrorInvalidHandle = 6;         // ERROR_INVALID_HANDLE
inline constexpr uint32_t kErrorNotEnoughMemory = 8;       // ERROR_NOT_ENOUGH_MEMORY
inline constexpr uint32_t kErrorGenFailure = 31;           // ERROR_GEN_FAILURE
inline constexpr uint32_t kErrorInsufficientBuffer = 122;  // ERROR_INSUFFICIENT_BUFFER
inline constexpr uint32_t kErrorModNotFound = 126;         // ERROR_MOD_NOT_FOUND
inline constexpr uint32_t kErrorProcNotFound = 127;        // ERROR_PROC_NOT_FOUND
inline constexpr uint32_t kErrorBadExeFormat = 193;        // ERROR_BAD_EXE_FORMAT
inline constexpr uint32_t kErrorFilenameExcedRange = 206;  // ERROR_FILENAME_EXCED_RANGE

void SetLastError(uint32_t error);

// The Win32 number closest to an errno value, for failures that come from a system call.
uint32_t Win32ErrorFromErrno(int error);

// Runs `body` so that no exception leaves the platform call: a failed allocation (the only
// exception the standard containers used here throw) answers `on_failure` and sets the
// system's out-of-memory error.
template <typename Result, typename Body>
Result WithoutExceptions(Result on_failure, Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    SetLastError(kErrorNotEnoughMemory);
    return on_failure;
  }
}

}  // namespace platform::posix
