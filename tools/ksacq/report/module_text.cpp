/*
 * Converts text in a configurable code page for the terminal or for JSON. Text that already passes
 * as UTF-8, or any text while the code page is 0, is returned unchanged.
 */
#include "tools/ksacq/report/module_text.h"

#include <atomic>
#include <optional>

#include "platform/text_encoding.h"

namespace ksacq {
namespace {

std::atomic<unsigned> module_code_page{0};

}  // namespace

void SetModuleCodePage(unsigned code_page) {
  module_code_page = code_page;
}

bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: C3 A9 passes as a pair, while a lone E9 announces
    // three bytes, runs past the end and is rejected.
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::string ForTerminal(const std::string& text) {
  // Read once, so the test and the conversion use the same value. A failed conversion falls back
  // to the original bytes.
  const unsigned code_page = module_code_page;
  if (code_page == 0 || IsUtf8(text)) return text;
  return platform::CodePageToTerminal(text, code_page).value_or(text);
}

std::string ForJson(const std::string& text) {
  const unsigned code_page = module_code_page;
  if (code_page == 0 || IsUtf8(text)) return text;
  return platform::CodePageToUtf8(text, code_page).value_or(text);
}

}  // namespace ksacq
