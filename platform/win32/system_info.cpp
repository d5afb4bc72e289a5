// The processor count and the memory status, from the standard library and GlobalMemoryStatusEx.
#include "platform/system_info.h"

#include <thread>

#include "platform/win32/windows_api.h"

namespace platform {

int UsableProcessors() {
  return static_cast<int>(std::thread::hardware_concurrency());
}

uint64_t PhysicalMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace platform
