// Where the camera library's settings live under HKEY_LOCAL_MACHINE: the maker's key names the
// company, whose two settings keys hold the library's folder and the message languages.
#pragma once

inline constexpr const char* kMakerKey = "Software\\Vazavezu Rivido";
inline constexpr const char* kCompanyValue = "Company";
inline constexpr const char* kPlatformSettingsLeaf = "Settings_X64";  // SdkPath, loader Language
inline constexpr const char* kSettingsLeaf = "Settings";              // message Language
inline constexpr const char* kSdkPathValue = "SdkPath";
inline constexpr const char* kLanguageValue = "Language";
