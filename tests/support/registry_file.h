// The registry for tests: what the module reads at start-up, as a file in the export format (the
// POSIX form's registry) or in the system registry (Windows).
#pragma once

#include <string>
#include <vector>

#include "tools/registry_writer/registry_writer.h"

namespace kstest {

// The settings the module looks for, and their text: the one registry writer's.
using ksreg::ModuleRegistry;
using ksreg::RegistryEscape;
using ksreg::RegistryText;

// Puts the settings where the module reads them at start-up. On POSIX systems: the registry file
// `file`, named by KESTROLANE_REGISTRY. On Windows: the system registry under
// HKEY_LOCAL_MACHINE, written through the Win32 API after the keys of any earlier call are
// removed (`extra`, file text, has no place there). Fails the current test on error.
void InstallModuleRegistry(const ModuleRegistry& registry, const std::string& file);
// Takes the settings away again: KESTROLANE_REGISTRY unset, or on Windows every key that
// InstallModuleRegistry wrote in this process removed. Also done when the process exits.
void RemoveModuleRegistry();

// Writes a file, replacing it; fails the current test on error.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// The names of the entries in a folder, sorted.
std::vector<std::string> FileNames(const std::string& folder);

// A fresh directory under the system's temporary directory, removed with its contents.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace kstest
