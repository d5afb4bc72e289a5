// SetEnvironmentVariable: the system's block, and the C runtime's copy that getenv reads.
#include <cstdlib>

#include "platform/win32/windows_api.h"
// After <windows.h>, whose macro would rename the function.
#undef SetEnvironmentVariable
#include "platform/environment.h"

namespace platform {

bool SetEnvironmentVariable(const char* name, const char* value) {
  return ::SetEnvironmentVariableA(name, value) != FALSE && _putenv_s(name, value) == 0;
}

}  // namespace platform
