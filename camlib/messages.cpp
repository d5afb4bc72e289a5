/*
 * Spreads a short list of rows into a flat table at compile time and answers texts from it by row
 * and language. Rows absent from the list stay null in the table; MessageText turns them into "",
 * but code reading g_MessageTable directly meets the null. The entries point to string literals,
 * so they last for the whole program and are not to be freed.
 */
#include "camlib/messages.h"

#include <array>

namespace {

// The row member decides the place in the table, not the position in kRows; a row listed twice
// would keep the later texts.
struct MessageRow {
  int row;
  const char* english;
  const char* simplified;   // GBK
  // Literals are split where a hex digit follows an escape, since \x would otherwise swallow it.
  const char* traditional;  // Big5
};

// The rows the interface shows. The Chinese texts are stored as the code-page bytes the system's
// ANSI calls expect; nothing converts them.
constexpr MessageRow kRows[] = {
    {kMessageNoDevice, "No device was found!",
     /* 没有可用的设备 */ "\xC3\xBB\xD3\xD0\xBF\xC9\xD3\xC3\xB5\xC4\xC9\xE8\xB1\xB8",
     /* 沒有可用的設備 */ "\xA8S\xA6\xB3\xA5i\xA5\xCE\xAA\xBA\xB3]\xB3\xC6"},
    {kMessageCameraCount, "Cameras available:%d",
     /* 可用的相机个数:%d */ "\xBF\xC9\xD3\xC3\xB5\xC4\xCF\xE0\xBB\xFA\xB8\xF6\xCA\xFD:%d",
     /* 可用的相機個數:%d */ "\xA5i\xA5\xCE\xAA\xBA\xAC\xDB\xBE\xF7\xAD\xD3\xBC\xC6:%d"},
    {kMessageNoExternalTrigger, "External trigger is not surpported by this camera",
     /* 当前相机不支持外触发模式 */
     "\xB5\xB1\xC7\xB0\xCF\xE0\xBB\xFA\xB2\xBB\xD6\xA7\xB3\xD6\xCD\xE2\xB4\xA5\xB7\xA2\xC4\xA3\xCA"
     "\xBD",
     /* 當前相機不支持外觸發模式 */
     "\xB7\xED\xAB"
     "e\xAC\xDB\xBE\xF7\xA4\xA3\xA4\xE4\xAB\xF9\xA5~\xC4\xB2\xB5o\xBC\xD2\xA6\xA1"},
    {kMessageBitsPerChannel,
     "The bit per channel is not set correctly!For RGB24 bit per channel is 8.",
     /* 位深度设置错误!RGB24模式下，每个通道的位深度只能是8 */
     "\xCE\xBB\xC9\xEE\xB6\xC8\xC9\xE8\xD6\xC3\xB4\xED\xCE\xF3!RGB24\xC4\xA3\xCA\xBD\xCF\xC2\xA3"
     "\xAC\xC3\xBF\xB8\xF6\xCD\xA8\xB5\xC0\xB5\xC4\xCE\xBB\xC9\xEE\xB6\xC8\xD6\xBB\xC4\xDC\xCA\xC7"
     "8",
     /* 位深度設置錯誤!RGB24模式下，每個通道的位深度只能是8 */
     "\xA6\xEC\xB2`\xAB\xD7\xB3]\xB8m\xBF\xF9\xBB~!RGB24\xBC\xD2\xA6\xA1\xA4U\xA1"
     "A\xA8"
     "C\xAD\xD3\xB3q\xB9"
     "D\xAA\xBA\xA6\xEC\xB2`\xAB\xD7\xA5u\xAF\xE0\xACO8"},
};

constexpr std::array<const char*, kMessageRows * kMessageLanguages> BuildTable() {
  std::array<const char*, kMessageRows * kMessageLanguages> table{};
  for (const MessageRow& row : kRows) {
    // Row 38 fills entries 114, 115 and 116.
    table[row.row * kMessageLanguages + 0] = row.english;
    table[row.row * kMessageLanguages + 1] = row.simplified;
    table[row.row * kMessageLanguages + 2] = row.traditional;
  }
  return table;
}

// Evaluated by the compiler, so a row outside the table stops the build.
constexpr auto kTable = BuildTable();

}  // namespace

const char* const* const g_MessageTable = kTable.data();

const char* MessageText(int row, int32_t language) {
  // Language needs its own check: row 38 with language 3 would give 117, the English text of row
  // 39.
  if (row < 0 || row >= kMessageRows || language < 0 || language >= kMessageLanguages) return "";
  const char* text = kTable[row * kMessageLanguages + language];
  return text == nullptr ? "" : text;
}
