// The camera library's settings as the module reads them from the registry: the maker's key,
// its Company, the company's Settings_X64 key with SdkPath, and the Settings key with the
// message Language. Read here on their own, to say which one is missing or wrong when the
// module cannot load its library, and to know the code page of the module's texts.
#pragma once

#include <string>

#include "platform/platform.h"

namespace ksacq {

struct CameraRegistry {
  std::string maker_key;  // HKEY_LOCAL_MACHINE\<maker key>
  platform::Status maker_status = platform::kFileNotFound;
  std::string company;
  platform::Status company_status = platform::kFileNotFound;
  std::string platform_key;  // Software\<company>\Settings_X64
  platform::Status platform_key_status = platform::kFileNotFound;
  std::string sdk_path;
  platform::Status sdk_path_status = platform::kFileNotFound;
  std::string settings_key;  // Software\<company>\Settings
  std::string language;      // empty when not given
};

CameraRegistry ReadCameraRegistry();

// The code page the module's texts come in for a message language: GBK for "Chinese", Big5 for
// "TradChinese", 0 (ASCII) for any other.
unsigned MessageCodePage(const std::string& language);

// Which key or value keeps the module from finding its camera library, with the fix; empty
// when the registry names a folder that holds the library file.
std::string RegistryProblem(const CameraRegistry& registry, const std::string& library_file);

// Why the camera library in the registry's folder does not load here (ksacq loads it itself to
// learn the system's error): the error's number and what it means, or empty when it loads.
std::string LibraryLoadProblem(const CameraRegistry& registry, const std::string& library_file);

// What the module's failed load comes from: the registry's key or value, else the library's
// own load; empty when neither shows a fault (the registry file unread is said elsewhere).
std::string CameraLibraryDiagnosis();

}  // namespace ksacq
