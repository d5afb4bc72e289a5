#include "camlib/camera_library.h"

#include <cstdio>
#include <cstring>

#include "camlib/camera_table.h"
#include "camlib/registry_names.h"

platform::LibraryHandle g_LibraryHandle = nullptr;
int32_t g_LibraryLoaded = 0;
int32_t g_LoaderLanguage = kLanguageEnglish;
int32_t g_MessageLanguage = kLanguageEnglish;

namespace {

constexpr uint32_t kCompanySize = 64;
constexpr uint32_t kSettingSize = 260;  // the system's path limit
// Room for a library path in the failure message: an SdkPath that did not fit is shown from a
// second read this large.
constexpr uint32_t kLongDirectorySize = kSettingSize * 4;
constexpr uint32_t kMessagePathSize = kLongDirectorySize + 64;

constexpr const char* kFailureTextEnglish =
    "Failed to load file[%s] ,put the file on the directory or re-install the platform and try "
    "again!  Err %d";
constexpr const char* kFailureCaptionEnglish = "Error";
// 文件[%s]加载失败 ,请确认该路径存在该文件或者重新进行安装! Err %d (GBK)
constexpr const char* kFailureTextChinese =
    "\xCE\xC4\xBC\xFE[%s]\xBC\xD3\xD4\xD8\xCA\xA7\xB0\xDC ,\xC7\xEB\xC8\xB7\xC8\xCF\xB8\xC3\xC2"
    "\xB7\xBE\xB6\xB4\xE6\xD4\xDA\xB8\xC3\xCE\xC4\xBC\xFE\xBB\xF2\xD5\xDF\xD6\xD8\xD0\xC2\xBD\xF8"
    "\xD0\xD0\xB0\xB2\xD7\xB0! Err %d";
// 错误 (GBK)
constexpr const char* kFailureCaptionChinese = "\xB4\xED\xCE\xF3";

// Reads the maker's folder name. A value that fills its 64 bytes without a terminator counts as
// a failed read: it is no text.
bool ReadCompany(char (&company)[kCompanySize]) {
  platform::RegistryKey key = nullptr;
  if (platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, kMakerKey, &key) !=
      platform::kSuccess) {
    return false;
  }
  uint32_t size = kCompanySize;
  const platform::Status status = platform::RegQueryString(key, kCompanyValue, company, &size);
  platform::RegCloseKey(key);
  return status == platform::kSuccess && std::memchr(company, '\0', kCompanySize) != nullptr;
}

// Opens "Software\<company>\<leaf>", creating it empty when it is missing.
bool OpenSettingsKey(const char* company, const char* leaf, platform::RegistryKey* key) {
  char name[kCompanySize + 32];
  const int length = std::snprintf(name, sizeof name, "Software\\%s\\%s", company, leaf);
  if (length < 0 || static_cast<size_t>(length) >= sizeof name) return false;
  return platform::RegCreateKey(platform::RegistryRoot::kLocalMachine, name, key) ==
         platform::kSuccess;
}

// Reads a setting into a cleared 260-byte buffer whose last byte is forced to NUL.
platform::Status ReadSettingStatus(platform::RegistryKey key, const char* value,
                                   char (&buffer)[kSettingSize]) {
  std::memset(buffer, 0, sizeof buffer);
  uint32_t size = kSettingSize;
  const platform::Status status = platform::RegQueryString(key, value, buffer, &size);
  buffer[kSettingSize - 1] = '\0';
  return status;
}
bool ReadSetting(platform::RegistryKey key, const char* value, char (&buffer)[kSettingSize]) {
  return ReadSettingStatus(key, value, buffer) == platform::kSuccess;
}

// The whole text decides, case included: "Chinese" 1, "TradChinese" 2, anything else English.
int32_t LanguageOf(const char* text) {
  if (std::strcmp(text, "Chinese") == 0) return kLanguageChinese;
  if (std::strcmp(text, "TradChinese") == 0) return kLanguageTradChinese;
  return kLanguageEnglish;
}

// 0, or the error number when the current directory cannot be read or does not fit.
uint32_t ReadCurrentDirectory(char (&directory)[kSettingSize]) {
  const uint32_t length = platform::GetCurrentDirectory(kSettingSize, directory);
  if (length > 0 && length < kSettingSize) return 0;
  directory[0] = '\0';
  return length == 0 ? platform::GetLastError() : static_cast<uint32_t>(platform::kMoreData);
}

void ShowLoadFailure(const char* path, uint32_t error) {
  const bool chinese = g_LoaderLanguage == kLanguageChinese;
  char text[kMessagePathSize + 256];
  std::snprintf(text, sizeof text, chinese ? kFailureTextChinese : kFailureTextEnglish, path,
                static_cast<int>(error));
  platform::MessageBox(nullptr, text, chinese ? kFailureCaptionChinese : kFailureCaptionEnglish,
                       platform::kMessageBoxOk);
}

// A folder that is named but cannot be used fails the load: falling back to another folder
// would load whatever library lies there. The message names the path as far as it can be read.
int32_t RefuseDirectory(const char* directory, uint32_t error) {
  char path[kMessagePathSize];
  std::snprintf(path, sizeof path, "%s%s%s", directory, platform::kPathSeparator,
                platform::kCameraLibraryFile);
  ShowLoadFailure(path, error);
  return kLibraryLoadFailed;
}

// An SdkPath too long for its buffer, read once more into a larger one for the message only.
int32_t RefuseLongSdkPath(platform::RegistryKey key) {
  char directory[kLongDirectorySize] = {};
  uint32_t size = sizeof directory - 1;
  if (platform::RegQueryString(key, kSdkPathValue, directory, &size) != platform::kSuccess) {
    std::snprintf(directory, sizeof directory, "%s", "...");
  }
  platform::RegCloseKey(key);
  return RefuseDirectory(directory, static_cast<uint32_t>(platform::kMoreData));
}

void* LookUpExport(void* library, const char* name) {
  return platform::GetProcAddress(library, name);
}

}  // namespace

int32_t LoadCameraLibrary() {
  g_LoaderLanguage = kLanguageEnglish;

  char company[kCompanySize] = {};
  if (!ReadCompany(company)) return kLibraryNotRegistered;

  char directory[kSettingSize] = {};
  platform::RegistryKey key = nullptr;
  if (OpenSettingsKey(company, kPlatformSettingsLeaf, &key)) {
    char setting[kSettingSize];
    if (ReadSetting(key, kLanguageValue, setting)) g_LoaderLanguage = LanguageOf(setting);
    // Only a missing SdkPath means the current directory.
    const platform::Status sdk_path = ReadSettingStatus(key, kSdkPathValue, setting);
    if (sdk_path == platform::kMoreData) return RefuseLongSdkPath(key);
    platform::RegCloseKey(key);
    if (sdk_path == platform::kSuccess) {
      std::memcpy(directory, setting, sizeof directory);
    } else if (sdk_path != platform::kFileNotFound) {
      return RefuseDirectory("", static_cast<uint32_t>(sdk_path));
    } else if (const uint32_t error = ReadCurrentDirectory(directory); error != 0) {
      return RefuseDirectory(".", error);
    }
  } else if (const uint32_t error = ReadCurrentDirectory(directory); error != 0) {
    return RefuseDirectory(".", error);
  }

  // The directory as it stands, then the separator and the file name: nothing added or removed.
  char path[kSettingSize + 64];
  const int length = std::snprintf(path, sizeof path, "%s%s%s", directory, platform::kPathSeparator,
                                   platform::kCameraLibraryFile);
  platform::LibraryHandle library = nullptr;
  if (length >= 0 && static_cast<size_t>(length) < sizeof path) {
    library = platform::LoadLibrary(path);
  }
  if (library == nullptr) {
    ShowLoadFailure(path, platform::GetLastError());
    return kLibraryLoadFailed;
  }

  g_LibraryHandle = library;
  BindCameraFunctions(g_Camera, &LookUpExport, library);
  return kLibraryLoaded;
}

int32_t ReadMessageLanguage() {
  char company[kCompanySize] = {};
  if (!ReadCompany(company)) return kLanguageEnglish;

  platform::RegistryKey key = nullptr;
  if (!OpenSettingsKey(company, kSettingsLeaf, &key)) return kLanguageEnglish;
  char setting[kSettingSize];
  const bool read = ReadSetting(key, kLanguageValue, setting);
  platform::RegCloseKey(key);
  return read ? LanguageOf(setting) : kLanguageEnglish;
}

int32_t FreeCameraLibrary() {
  if (g_LibraryHandle != nullptr) {
    platform::FreeLibrary(g_LibraryHandle);
    g_LibraryHandle = nullptr;
    g_Camera = CameraFunctionTable{};
    BindCameraFunctions(
        g_Camera, [](void*, const char*) -> void* { return nullptr; }, nullptr);
  }
  return 0;
}
