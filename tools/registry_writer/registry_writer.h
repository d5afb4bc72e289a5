// The registry file that points the module at a camera library: the settings the module reads
// at start-up, in the Windows registry export format (on POSIX systems the module reads this
// file, named by KESTROLANE_REGISTRY; on Windows it can be imported with regedit). The one
// writer of that file for the tests, the fuzz targets, the benchmarks and the scripts (through
// the ks_write_registry program).
#pragma once

#include <optional>
#include <string>

namespace ksreg {

// The settings the module looks for; an empty optional leaves the value (or key) out.
struct ModuleRegistry {
  std::optional<std::string> company = "Kestrolane";  // the maker key's Company
  std::optional<std::string> sdk_path;                // Settings_X64 SdkPath
  std::optional<std::string> loader_language;         // Settings_X64 Language
  std::optional<std::string> message_language;        // Settings Language
  bool settings_x64_key = true;                       // write the Settings_X64 section
  bool settings_key = true;                           // write the Settings section
  std::string extra;                                  // appended verbatim
};

// Escapes a value for a quoted registry string: '\' and '"' get a backslash before them.
std::string RegistryEscape(const std::string& value);

// The registry export text for these settings.
std::string RegistryText(const ModuleRegistry& registry);

// Writes the text to `path`, replacing the file. False with the cause in `error` on failure.
bool WriteRegistryFile(const std::string& path, const ModuleRegistry& registry, std::string* error);

}  // namespace ksreg
