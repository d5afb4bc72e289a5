// RegOpenKey, RegCreateKey, RegQueryString and RegCloseKey: the system registry, under
// HKEY_LOCAL_MACHINE, with read access.
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

Status Fail(Status status) {
  ::SetLastError(static_cast<DWORD>(status));
  return status;
}

// Opening and creating check their arguments alike, and neither hands out a handle on failure.
template <typename Body>
Status CheckedOpen(RegistryRoot root, const char* sub_key, RegistryKey* key, Body body) {
  if (key == nullptr) return Fail(kInvalidParameter);
  *key = nullptr;
  if (root != RegistryRoot::kLocalMachine || sub_key == nullptr) return Fail(kInvalidParameter);
  HKEY opened = nullptr;
  const LONG status = body(sub_key, &opened);
  if (status != ERROR_SUCCESS) return status;
  *key = opened;
  return kSuccess;
}

}  // namespace

Status RegOpenKey(RegistryRoot root, const char* sub_key, RegistryKey* key) {
  return CheckedOpen(root, sub_key, key, [](const char* name, HKEY* opened) {
    return ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, name, 0, KEY_READ, opened);
  });
}

Status RegCreateKey(RegistryRoot root, const char* sub_key, RegistryKey* key) {
  return CheckedOpen(root, sub_key, key, [](const char* name, HKEY* opened) {
    return ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, name, 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_READ, nullptr, opened, nullptr);
  });
}

Status RegQueryString(RegistryKey key, const char* name, char* buffer, uint32_t* size) {
  if (key == nullptr || name == nullptr || buffer == nullptr || size == nullptr) {
    return Fail(kInvalidParameter);
  }
  DWORD type = REG_NONE;
  DWORD bytes = *size;
  const LONG status = ::RegQueryValueExA(static_cast<HKEY>(key), name, nullptr, &type,
                                         reinterpret_cast<BYTE*>(buffer), &bytes);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return status;
  // Only string values are read, as the registry file's reader does: another kind is no text.
  if (type != REG_SZ) return Fail(kFileNotFound);
  *size = bytes;
  return status;
}

Status RegCloseKey(RegistryKey key) {
  if (key == nullptr) return Fail(kInvalidParameter);
  return ::RegCloseKey(static_cast<HKEY>(key));
}

}  // namespace platform
