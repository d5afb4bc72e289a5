// Texts in a code page of the message languages (936 for GBK, 950 for Big5) shown where this
// program writes: as UTF-8 (JSON), or in the terminal's encoding (on Linux the C library's
// locale, through iconv; on Windows the console's output code page).
#pragma once

#include <optional>
#include <string>

namespace platform {

inline constexpr unsigned kCodePageGbk = 936;
inline constexpr unsigned kCodePageBig5 = 950;

// The text converted, or nothing when it is no text of that code page (or the system cannot
// convert it).
std::optional<std::string> CodePageToUtf8(const std::string& text, unsigned code_page);
std::optional<std::string> CodePageToTerminal(const std::string& text, unsigned code_page);

}  // namespace platform
