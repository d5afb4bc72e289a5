/*
 * Builds the whole registry text in memory, then writes it in one piece. A value belongs to the
 * heading above it, so the order of the Section and Value calls decides which key each value lands
 * in.
 */
#include "tools/registry_writer/registry_writer.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "camlib/registry_names.h"

namespace ksreg {
namespace {

// The export format's signature, which must be the first line of the file.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00\n";
constexpr const char* kRoot = "HKEY_LOCAL_MACHINE";

void Section(std::ostringstream& text, const std::string& sub_key) {
  text << "\n[" << kRoot << "\\" << sub_key << "]\n";
}

// A missing value writes no line, while an empty one writes the name with "".
void Value(std::ostringstream& text, const char* name, const std::optional<std::string>& value) {
  if (value) text << "\"" << name << "\"=\"" << RegistryEscape(*value) << "\"\n";
}

}  // namespace

std::string RegistryEscape(const std::string& value) {
  std::string out;
  for (char c : value) {
    // A folder C:\sdk is written as C:\\sdk; unescaped, a quote would end the string early.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string RegistryText(const ModuleRegistry& r) {
  std::ostringstream text;
  text << kHeader;
  Section(text, kMakerKey);
  Value(text, kCompanyValue, r.company);
  const std::string company = "Software\\" + r.company.value_or("");
  if (r.settings_x64_key) {
    Section(text, company + "\\" + kPlatformSettingsLeaf);
    Value(text, kSdkPathValue, r.sdk_path);
    Value(text, kLanguageValue, r.loader_language);
  }
  if (r.settings_key) {
    Section(text, company + "\\" + kSettingsLeaf);
    Value(text, kLanguageValue, r.message_language);
  }
  // Comes last and unescaped: lines without a heading of their own fall under the last section
  // written.
  text << r.extra;
  return text.str();
}

bool WriteRegistryFile(const std::string& path, const ModuleRegistry& registry,
                       std::string* error) {
  const std::string text = RegistryText(registry);
  // Cleared so that an older error is not given as the cause of this failure.
  errno = 0;
  // Binary mode keeps the line ends as they are on Windows too.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes what is still buffered, so a full disk may show only here; the destructor
  // would not report it.
  if (out) out.close();
  if (!out) {
    if (error != nullptr) {
      *error =
          "cannot write " + path + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
    }
    return false;
  }
  return true;
}

}  // namespace ksreg
