// Finding, loading and binding the camera library, and the languages read at start-up.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Answers of LoadCameraLibrary.
inline constexpr int32_t kLibraryLoaded = 0;
inline constexpr int32_t kLibraryLoadFailed = -1;
inline constexpr int32_t kLibraryNotRegistered = -5;

// Languages of the loader's failure message and of the message table.
inline constexpr int32_t kLanguageEnglish = 0;
inline constexpr int32_t kLanguageChinese = 1;
inline constexpr int32_t kLanguageTradChinese = 2;

extern platform::LibraryHandle g_LibraryHandle;
extern int32_t g_LibraryLoaded;    // 1 once the library is loaded and initialised
extern int32_t g_LoaderLanguage;   // from Settings_X64: the loader's own failure message
extern int32_t g_MessageLanguage;  // from Settings: the message table, for the process's life

int32_t LoadCameraLibrary();
int32_t ReadMessageLanguage();
int32_t FreeCameraLibrary();
