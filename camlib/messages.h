// The message table: each row in English, Simplified Chinese (GBK) and Traditional Chinese
// (Big5), handed on as the bytes stand.
#pragma once

#include <cstdint>

inline constexpr int kMessageNoDevice = 38;           // "No device was found!"
inline constexpr int kMessageCameraCount = 70;        // "Cameras available:%d"
inline constexpr int kMessageNoExternalTrigger = 71;  // open refused: external trigger
inline constexpr int kMessageBitsPerChannel = 72;     // open refused: bits per channel

inline constexpr int kMessageLanguages = 3;
inline constexpr int kMessageRows = 73;

// Flat table: the text of row r in language l is entry r * 3 + l; rows the module never shows
// are empty.
extern const char* const* const g_MessageTable;  // kMessageRows * kMessageLanguages entries

// The text of a row in a language (0, 1, 2); "" for a row or language outside the table.
const char* MessageText(int row, int32_t language);
