// The operating-system services the module uses, one function per system call it stands for.
//
// Each function maps one to one onto a Win32 call (named beside it); the POSIX implementation
// gives the same results on Linux. Status codes follow the Win32 ones.
#pragma once

#include <cstdint>

namespace platform {

using Status = long;
inline constexpr Status kSuccess = 0;             // ERROR_SUCCESS
inline constexpr Status kFileNotFound = 2;        // ERROR_FILE_NOT_FOUND: no such key or value
inline constexpr Status kAccessDenied = 5;        // ERROR_ACCESS_DENIED: the key cannot be written
inline constexpr Status kInvalidParameter = 87;   // ERROR_INVALID_PARAMETER
inline constexpr Status kMoreData = 234;          // ERROR_MORE_DATA: the value does not fit
inline constexpr Status kUnsupportedType = 1630;  // ERROR_UNSUPPORTED_TYPE: the value is no text

// Registry. Keys live under the one predefined root the module reads, HKEY_LOCAL_MACHINE.
using RegistryKey = void*;
enum class RegistryRoot { kLocalMachine };

Status RegOpenKey(RegistryRoot root, const char* sub_key, RegistryKey* key);    // RegOpenKeyExA
Status RegCreateKey(RegistryRoot root, const char* sub_key, RegistryKey* key);  // RegCreateKeyExA
// Reads a string value: on entry *size is the buffer's size, on return the value's size in
// bytes including its terminator. A value that does not fit answers kMoreData. Like the system
// call, it does not promise a terminator within the buffer. An expandable string (REG_EXPAND_SZ)
// reads with its %NAME% references replaced by the environment's values, as
// ExpandEnvironmentStringsA gives them; a value of any other kind answers kUnsupportedType.
Status RegQueryString(RegistryKey key, const char* name, char* buffer,
                      uint32_t* size);  // RegQueryValueExA
Status RegCloseKey(RegistryKey key);    // RegCloseKey

// Dynamic loading.
using LibraryHandle = void*;
// An address inside a loaded module (POSIX), or its instance handle (Windows).
using ModuleHandle = void*;

LibraryHandle LoadLibrary(const char* path);                    // LoadLibraryA
void* GetProcAddress(LibraryHandle library, const char* name);  // GetProcAddress
bool FreeLibrary(LibraryHandle library);                        // FreeLibrary
// Full path of the module's file; answers its length, 0 on failure.
uint32_t GetModuleFileName(ModuleHandle module, char* buffer, uint32_t size);  // GetModuleFileNameA
// Current directory; answers its length, 0 on failure, or the size needed when it does not fit.
uint32_t GetCurrentDirectory(uint32_t size, char* buffer);  // GetCurrentDirectoryA
uint32_t GetLastError();                                    // GetLastError

// File name of the camera library, and the separator put between a directory and it.
extern const char* const kCameraLibraryFile;  // "KSCAMSDK_X64.dll" / "KSCAMSDK_X64.so"
extern const char* const kPathSeparator;      // "\\" / "/"

// Windows and message boxes.
using WindowHandle = void*;
inline constexpr unsigned kMessageBoxOk = 0;  // MB_OK
inline constexpr int kIdOk = 1;               // IDOK

int MessageBox(WindowHandle owner, const char* text, const char* caption,
               unsigned type);      // MessageBoxA
WindowHandle GetActiveWindow();     // GetActiveWindow
void Sleep(uint32_t milliseconds);  // Sleep

// For tests in the same process: every message box goes to the sink while one is installed.
// (Across a module boundary, in the test builds (KS_TEST_HOOKS), the boxes also append to the
// file that the environment variable KESTROLANE_MESSAGE_LOG names.)
using MessageBoxSink = void (*)(const char* text, const char* caption, unsigned type);
void SetMessageBoxSink(MessageBoxSink sink);

}  // namespace platform
