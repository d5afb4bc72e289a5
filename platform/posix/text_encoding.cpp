// Code pages through the C library's iconv, the terminal's encoding from its locale.
#include "platform/text_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <mutex>
#include <vector>

namespace platform {
namespace {

const char* IconvName(unsigned code_page) {
  switch (code_page) {
    case kCodePageGbk:
      return "GBK";
    case kCodePageBig5:
      return "BIG5";
    default:
      return nullptr;
  }
}

std::optional<std::string> Convert(const std::string& text, const char* from, const char* to) {
  if (from == nullptr) return std::nullopt;
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::vector<char> buffer(4 * text.size() + 16);
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* next = buffer.data();
  size_t out_left = buffer.size();
  const bool ok = iconv(converter, &in, &in_left, &next, &out_left) != static_cast<size_t>(-1) &&
                  iconv(converter, nullptr, nullptr, &next, &out_left) != static_cast<size_t>(-1);
  iconv_close(converter);
  if (!ok) return std::nullopt;
  return std::string(buffer.data(), next);
}

// The locale's character set, read once: setlocale changes the process's C locale for the
// character type only.
const char* TerminalCodeset() {
  static std::once_flag once;
  static std::string codeset;
  std::call_once(once, [] {
    std::setlocale(LC_CTYPE, "");
    codeset = nl_langinfo(CODESET);
  });
  return codeset.c_str();
}

}  // namespace

std::optional<std::string> CodePageToUtf8(const std::string& text, unsigned code_page) {
  return Convert(text, IconvName(code_page), "UTF-8");
}

std::optional<std::string> CodePageToTerminal(const std::string& text, unsigned code_page) {
  return Convert(text, IconvName(code_page), TerminalCodeset());
}

}  // namespace platform
