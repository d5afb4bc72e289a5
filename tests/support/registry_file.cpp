/*
 * Gives tests a place to keep module settings and scratch files, and clears both away afterwards.
 * On Windows the settings become keys under HKEY_LOCAL_MACHINE. Each install first removes what
 * earlier ones wrote, using a process-wide set of company names that removal walks and then
 * empties. Elsewhere the settings are written to a file, which an environment variable then names.
 * Scratch directories are created under the system's temporary directory and deleted by their
 * destructor.
 */
#include "tests/support/registry_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "camlib/registry_names.h"
#include "tests/support/env_var_scope.h"

#if defined(_WIN32)
#include "platform/win32/windows_api.h"
#endif

namespace kstest {

// Binary mode keeps the bytes exact, with no newline translation on Windows. ASSERT_TRUE needs a
// function returning void, and on failure it leaves this function only, not the caller.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// A file that cannot be opened yields an empty string, not a test failure, so callers that care
// check for empty.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

#if defined(_WIN32)

namespace {

// The companies whose keys this process wrote, to remove again; kept past the static
// destructors, since the removal also runs at exit.
std::set<std::string>& WrittenCompanies() {
  static auto* companies = new std::set<std::string>;
  return *companies;
}

void RemoveKeyTree(const std::string& sub_key) {
  const LONG status = RegDeleteTreeA(HKEY_LOCAL_MACHINE, sub_key.c_str());
  // A missing key counts as success, because removal also runs before the first install.
  EXPECT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)
      << "cannot remove HKEY_LOCAL_MACHINE\\" << sub_key << ": error " << status;
}

// Creates the key with the given string values (a value without text is left out).
void WriteKey(const std::string& sub_key,
              const std::vector<std::pair<const char*, std::optional<std::string>>>& values) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, sub_key.c_str(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
  ASSERT_EQ(status, ERROR_SUCCESS) << "cannot create HKEY_LOCAL_MACHINE\\" << sub_key;
  for (const auto& [name, text] : values) {
    if (!text) continue;
    // The size of a REG_SZ value includes the terminating null: "abc" is stored as 4 bytes.
    status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                            static_cast<DWORD>(text->size() + 1));
    EXPECT_EQ(status, ERROR_SUCCESS) << "cannot write " << sub_key << " " << name;
  }
  RegCloseKey(key);
}

}  // namespace

void InstallModuleRegistry(const ModuleRegistry& r, const std::string& /*file*/) {
  // A function-local static is initialised once, so repeated installs register the exit handler a
  // single time.
  static const bool cleanup_registered = std::atexit(RemoveModuleRegistry) == 0;
  (void)cleanup_registered;
  // Must precede the insert below, since removal empties the set of companies.
  RemoveModuleRegistry();
  WriteKey(kMakerKey, {{kCompanyValue, r.company}});
  // Without a company no settings key can be reached.
  if (!r.company || r.company->empty()) return;
  WrittenCompanies().insert(*r.company);
  const std::string base = "Software\\" + *r.company;
  if (r.settings_x64_key) {
    WriteKey(base + "\\" + kPlatformSettingsLeaf,
             {{kSdkPathValue, r.sdk_path}, {kLanguageValue, r.loader_language}});
  }
  if (r.settings_key) {
    WriteKey(base + "\\" + kSettingsLeaf, {{kLanguageValue, r.message_language}});
  }
}

void RemoveModuleRegistry() {
  RemoveKeyTree(kMakerKey);
  // Deleting the company's key takes both settings keys beneath it along.
  for (const std::string& company : WrittenCompanies()) RemoveKeyTree("Software\\" + company);
  WrittenCompanies().clear();
}

ScratchDir::ScratchDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::filesystem::path candidate = base / ("ks-test-" + std::to_string(random()));
    std::error_code error;
    // create_directory returns false when the name already exists, so path_ stays empty and the
    // loop draws another number.
    if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
  }
  if (path_.empty()) ADD_FAILURE() << "cannot create a scratch directory";
}

#else

void InstallModuleRegistry(const ModuleRegistry& registry, const std::string& file) {
  WriteFile(file, RegistryText(registry));
  SetEnv("KESTROLANE_REGISTRY", file);
}

void RemoveModuleRegistry() {
  UnsetEnv("KESTROLANE_REGISTRY");
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ks-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern must be a writable string.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a scratch directory";
  }
  path_ = pattern;
}

#endif

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing a filesystem error out of the
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kstest
