// A registry file of the test's own, named by KESTROLANE_REGISTRY, and short forms of the calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "tests/support/env_var_scope.h"
#include "tests/support/registry_file.h"

namespace kstest {

inline const std::string kHeader = "Windows Registry Editor Version 5.00\n";

// ASCII text in UTF-16LE, one code unit per character: the system's registry editor saves its
// exports so, after the byte order mark.
inline std::string Utf16Le(const std::string& ascii) {
  std::string units;
  for (char c : ascii) units += std::string{c, '\0'};
  return units;
}
inline const std::string kUtf16LeMark = "\xFF\xFE";

struct StringRead {
  platform::Status status;
  std::string bytes;  // The whole buffer after the call.
  uint32_t size;      // *size after the call.
};

class RegistryTest : public testing::Test {
 protected:
  void Write(const std::string& bytes) { WriteFile(path_, bytes); }
  std::string Contents() const { return ReadFile(path_); }
  const std::string& path() const { return path_; }
  const ScratchDir& dir() const { return dir_; }

  static platform::Status Open(const char* sub_key, platform::RegistryKey* key) {
    return platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, sub_key, key);
  }
  static platform::Status Create(const char* sub_key, platform::RegistryKey* key) {
    return platform::RegCreateKey(platform::RegistryRoot::kLocalMachine, sub_key, key);
  }
  static platform::Status OpenStatus(const char* sub_key) {
    platform::RegistryKey key = nullptr;
    platform::Status status = Open(sub_key, &key);
    if (key != nullptr) platform::RegCloseKey(key);
    return status;
  }
  static platform::Status CreateStatus(const char* sub_key) {
    platform::RegistryKey key = nullptr;
    platform::Status status = Create(sub_key, &key);
    if (key != nullptr) platform::RegCloseKey(key);
    return status;
  }

  // Opens `sub_key` and reads `name` into a buffer of `buffer_size` bytes filled with 'Z'.
  static StringRead Read(const char* sub_key, const char* name, uint32_t buffer_size) {
    platform::RegistryKey key = nullptr;
    platform::Status opened = Open(sub_key, &key);
    if (opened != platform::kSuccess) return {opened, {}, 0};
    std::string buffer(buffer_size, 'Z');
    uint32_t size = buffer_size;
    platform::Status status = platform::RegQueryString(key, name, buffer.data(), &size);
    platform::RegCloseKey(key);
    return {status, buffer, size};
  }

  ScratchDir dir_;
  std::string path_ = dir_.File("registry.reg");
  EnvVarScope registry_{"KESTROLANE_REGISTRY", path_.c_str()};
};

}  // namespace kstest
