// Code pages through MultiByteToWideChar and WideCharToMultiByte, the terminal's encoding the
// console's output code page.
#include "platform/text_encoding.h"

#include <vector>

#include "platform/win32/windows_api.h"

namespace platform {
namespace {

std::optional<std::string> Convert(const std::string& text, unsigned from, unsigned to) {
  if (text.empty()) return std::string();
  const int wide_size = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(),
                                            static_cast<int>(text.size()), nullptr, 0);
  if (wide_size <= 0) return std::nullopt;
  std::vector<wchar_t> wide(static_cast<size_t>(wide_size));
  MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), wide_size);
  const int size = WideCharToMultiByte(to, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(to, 0, wide.data(), wide_size, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

std::optional<std::string> CodePageToUtf8(const std::string& text, unsigned code_page) {
  return Convert(text, code_page, CP_UTF8);
}

std::optional<std::string> CodePageToTerminal(const std::string& text, unsigned code_page) {
  // Output into a pipe or file has no console code page: the system's ANSI one stands for it.
  const unsigned console = GetConsoleOutputCP();
  return Convert(text, code_page, console != 0 ? console : GetACP());
}

}  // namespace platform
