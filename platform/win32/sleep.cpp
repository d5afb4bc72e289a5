/*
 * Passes the wait to the system; `::` keeps Sleep from calling itself.
 */
#include "platform/win32/windows_api.h"

namespace platform {

void Sleep(uint32_t milliseconds) {
  ::Sleep(milliseconds);
}

}  // namespace platform
