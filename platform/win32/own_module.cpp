#include "platform/own_module.h"

#include "platform/win32/windows_api.h"

// The linker's symbol at the start of the image it links, which is that module's handle.
extern "C" char __ImageBase;

namespace platform {

ModuleHandle OwnModule() {
  return &__ImageBase;
}

bool KeepOwnModuleLoaded() {
  HMODULE pinned = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCWSTR>(&__ImageBase), &pinned) != 0;
}

}  // namespace platform
