#include "tests/support/registry_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kstest {

std::string RegistryEscape(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string RegistryText(const ModuleRegistry& r) {
  std::ostringstream text;
  text << "Windows Registry Editor Version 5.00\n\n";
  text << "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\n";
  if (r.company) text << "\"Company\"=\"" << RegistryEscape(*r.company) << "\"\n";
  const std::string company = r.company.value_or("");
  if (r.settings_x64_key) {
    text << "\n[HKEY_LOCAL_MACHINE\\Software\\" << company << "\\Settings_X64]\n";
    if (r.sdk_path) text << "\"SdkPath\"=\"" << RegistryEscape(*r.sdk_path) << "\"\n";
    if (r.loader_language)
      text << "\"Language\"=\"" << RegistryEscape(*r.loader_language) << "\"\n";
  }
  if (r.settings_key) {
    text << "\n[HKEY_LOCAL_MACHINE\\Software\\" << company << "\\Settings]\n";
    if (r.message_language) {
      text << "\"Language\"=\"" << RegistryEscape(*r.message_language) << "\"\n";
    }
  }
  text << r.extra;
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ks-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a scratch directory";
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kstest
