// GetModuleFileName, GetCurrentDirectory and GetLastError: the system's own answers.
#include "platform/win32/windows_api.h"

namespace platform {

uint32_t GetModuleFileName(ModuleHandle module, char* buffer, uint32_t size) {
  return ::GetModuleFileNameA(static_cast<HMODULE>(module), buffer, size);
}

uint32_t GetCurrentDirectory(uint32_t size, char* buffer) {
  return ::GetCurrentDirectoryA(size, buffer);
}

uint32_t GetLastError() {
  return ::GetLastError();
}

}  // namespace platform
