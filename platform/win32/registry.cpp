// RegOpenKey, RegCreateKey, RegQueryString and RegCloseKey: the system registry, under
// HKEY_LOCAL_MACHINE, with read access. Strings and expandable strings read as texts.
#include <cstring>
#include <new>
#include <string>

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

// An expandable string, read whole and expanded as the system expands it.
Status QueryExpanded(HKEY key, const char* name, char* buffer, uint32_t* size) {
  try {
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    LONG status = ::RegQueryValueExA(key, name, nullptr, &type, nullptr, &bytes);
    if (status != ERROR_SUCCESS) return status;
    // One byte more than the value: the registry does not promise its terminator.
    std::string raw(static_cast<size_t>(bytes) + 1, '\0');
    status =
        ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(raw.data()), &bytes);
    if (status != ERROR_SUCCESS) return status;  // changed in between
    if (type != REG_EXPAND_SZ) return Fail(kUnsupportedType);
    const DWORD room = ::ExpandEnvironmentStringsA(raw.c_str(), nullptr, 0);
    if (room == 0) return Fail(static_cast<Status>(::GetLastError()));
    // The ANSI form may ask for one byte more than it writes.
    std::string expanded(static_cast<size_t>(room) + 1, '\0');
    if (::ExpandEnvironmentStringsA(raw.c_str(), expanded.data(), room + 1) == 0) {
      return Fail(static_cast<Status>(::GetLastError()));
    }
    const size_t needed = std::strlen(expanded.c_str()) + 1;
    if (needed > *size) {
      *size = static_cast<uint32_t>(needed);
      return Fail(kMoreData);
    }
    std::memcpy(buffer, expanded.data(), needed);
    *size = static_cast<uint32_t>(needed);
    return kSuccess;
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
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
  if (type == REG_EXPAND_SZ) return QueryExpanded(static_cast<HKEY>(key), name, buffer, size);
  // A number or a list read as a path would be no path at all: the caller must not take it for
  // a missing value either.
  if (type != REG_SZ) return Fail(kUnsupportedType);
  *size = bytes;
  return status;
}

Status RegCloseKey(RegistryKey key) {
  if (key == nullptr) return Fail(kInvalidParameter);
  return ::RegCloseKey(static_cast<HKEY>(key));
}

}  // namespace platform
