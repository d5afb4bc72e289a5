/*
 * Reads the camera library's registry settings step by step and turns the first thing wrong into a
 * sentence for the user. ReadCameraRegistry keeps one status for each step that must succeed, and
 * RegistryProblem goes through them in the same order before it looks at the disk.
 * LibraryLoadProblem then tries a real load, which only makes sense once the folder and file are
 * known to exist. CameraLibraryDiagnosis chains the three and returns the first problem found.
 */
#include "tools/ksacq/session/camera_registry.h"

#include <filesystem>
#include <vector>

#include "camlib/registry_names.h"
#include "platform/registry_file_check.h"
#include "platform/text_encoding.h"

namespace ksacq {
namespace {

// The module's settings fit 260 bytes; a longer value is read whole for the message.
constexpr uint32_t kValueRoom = 4096;

// Writes *value only on success, so after a failure the caller's field keeps what it held, here an
// empty string.
platform::Status ReadString(platform::RegistryKey key, const char* name, std::string* value) {
  std::vector<char> buffer(kValueRoom, '\0');
  // One byte less than the buffer is offered, so the last zero stays and the text ends inside the
  // buffer even if the stored value has no terminator.
  uint32_t size = kValueRoom - 1;
  const platform::Status status = platform::RegQueryString(key, name, buffer.data(), &size);
  if (status == platform::kSuccess) *value = std::string(buffer.data());
  return status;
}

std::string StatusWords(platform::Status status) {
  switch (status) {
    case platform::kFileNotFound:
      return "is missing";
    case platform::kAccessDenied:
      return "cannot be read (access denied)";
    case platform::kUnsupportedType:
      return "is no text (give it as a string value)";
    case platform::kMoreData:
      return "is too long";
    default:
      return "cannot be read (system error " + std::to_string(status) + ")";
  }
}

}  // namespace

// Each step needs the one before it. An early return leaves the later statuses at their
// kFileNotFound default, which then means "not reached", so a reader must check them in order and
// stop at the first failure.
CameraRegistry ReadCameraRegistry() {
  CameraRegistry registry;
  registry.maker_key = kMakerKey;
  platform::RegistryKey key = nullptr;
  registry.maker_status =
      platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, kMakerKey, &key);
  if (registry.maker_status != platform::kSuccess) return registry;
  registry.company_status = ReadString(key, kCompanyValue, &registry.company);
  platform::RegCloseKey(key);
  // Both key paths below are built from the company's name, so without it there is nothing further
  // to open.
  if (registry.company_status != platform::kSuccess) return registry;
  registry.platform_key = "Software\\" + registry.company + "\\" + kPlatformSettingsLeaf;
  registry.settings_key = "Software\\" + registry.company + "\\" + kSettingsLeaf;
  registry.platform_key_status = platform::RegOpenKey(platform::RegistryRoot::kLocalMachine,
                                                      registry.platform_key.c_str(), &key);
  if (registry.platform_key_status == platform::kSuccess) {
    registry.sdk_path_status = ReadString(key, kSdkPathValue, &registry.sdk_path);
    platform::RegCloseKey(key);
  }
  // The language is optional: a missing key or value keeps no status and leaves the field empty,
  // for which MessageCodePage gives 0.
  if (platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, registry.settings_key.c_str(),
                           &key) == platform::kSuccess) {
    ReadString(key, kLanguageValue, &registry.language);
    platform::RegCloseKey(key);
  }
  return registry;
}

// The match is exact, including case: "chinese" gives 0.
unsigned MessageCodePage(const std::string& language) {
  if (language == "Chinese") return platform::kCodePageGbk;
  if (language == "TradChinese") return platform::kCodePageBig5;
  return 0;
}

// The order of checks matters: a later status tells something only when the earlier steps
// succeeded. With no maker key, for instance, the company status is also kFileNotFound, yet the
// key is what must be reported.
std::string RegistryProblem(const CameraRegistry& registry, const std::string& library_file) {
  const std::string root = "HKEY_LOCAL_MACHINE\\";
  if (registry.maker_status != platform::kSuccess) {
    return "the key " + root + registry.maker_key + " " + StatusWords(registry.maker_status) +
           ": the camera maker's installer makes it (with its Company value)";
  }
  if (registry.company_status != platform::kSuccess) {
    return "the value Company of " + root + registry.maker_key + " " +
           StatusWords(registry.company_status) +
           ": it names the company whose Settings_X64 key holds SdkPath";
  }
  if (registry.platform_key_status != platform::kSuccess) {
    return "the key " + root + registry.platform_key + " " +
           StatusWords(registry.platform_key_status) + " (the Company value names \"" +
           registry.company +
           "\"): make it with a string value SdkPath, the camera library's folder";
  }
  if (registry.sdk_path_status != platform::kSuccess) {
    return "the value SdkPath of " + root + registry.platform_key + " " +
           StatusWords(registry.sdk_path_status) +
           (registry.sdk_path_status == platform::kFileNotFound
                ? " (the module then looks in the current folder)"
                : "") +
           ": give it the folder of " + library_file;
  }
  // With an error code passed in, the file checks do not throw; a path that cannot be examined
  // counts as not there and gets the matching message.
  std::error_code failure;
  const std::filesystem::path library = std::filesystem::path(registry.sdk_path) / library_file;
  // The folder is checked before the file so that a wrong path and a right folder without the
  // library get different advice.
  if (!std::filesystem::is_directory(registry.sdk_path, failure)) {
    return "SdkPath of " + root + registry.platform_key + " names \"" + registry.sdk_path +
           "\", which is no folder: give it the folder of " + library_file;
  }
  if (!std::filesystem::is_regular_file(library, failure)) {
    return "SdkPath of " + root + registry.platform_key + " names \"" + registry.sdk_path +
           "\", which holds no " + library_file + ": give it the folder the library is in";
  }
  return "";
}

namespace {

// The system errors a library's load answers most, in words.
std::string LoadErrorMeaning(uint32_t error) {
  // The cases are Windows system error numbers; a number without a case is given as it is.
  switch (error) {
    case 2:
    case 3:
      return "the file is not there";
    case 5:
      return "access denied";
    case 126:
      return "a library it needs is missing (one beside it, or a system runtime)";
    case 193:
      return "it is no library for this system (a 32-bit or another system's file)";
    case 1114:
      return "the library's own start-up (its DllMain) failed: it refused to start here, often "
             "because a driver or runtime it needs is missing or of another version; "
             "reinstall the camera maker's software";
    default:
      return "system error " + std::to_string(error);
  }
}

}  // namespace

// Expects a registry for which RegistryProblem found nothing, since the path is built from
// sdk_path without a check.
std::string LibraryLoadProblem(const CameraRegistry& registry, const std::string& library_file) {
  const std::string path = registry.sdk_path + std::string(platform::kPathSeparator) + library_file;
  const platform::LibraryHandle library = platform::LoadLibrary(path.c_str());
  if (library != nullptr) {
    // The load is only a probe, so its reference is given back at once.
    platform::FreeLibrary(library);
    return "";
  }
  // Read straight after the failed load, because a later system call may overwrite the last error.
  const uint32_t error = platform::GetLastError();
  return path + " does not load: system error " + std::to_string(error) + ", " +
         LoadErrorMeaning(error);
}

std::string CameraLibraryDiagnosis() {
  // When a registry file is there but has a problem of its own, what would be read from it says
  // nothing about the keys, so no diagnosis is given.
  if (const auto file = platform::CheckRegistryFileIfAny(); file && !file->problem.empty()) {
    return "";
  }
  const CameraRegistry registry = ReadCameraRegistry();
  std::string problem = RegistryProblem(registry, platform::kCameraLibraryFile);
  // The load is tried only when the registry shows no fault; otherwise its error would merely
  // repeat, less clearly, what the registry check already said.
  if (problem.empty()) problem = LibraryLoadProblem(registry, platform::kCameraLibraryFile);
  return problem;
}

}  // namespace ksacq
