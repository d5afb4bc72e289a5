// The module's texts (its counts, descriptions, messages) come in its message language's code
// page: GBK for Chinese, Big5 for traditional Chinese. A line that is no UTF-8 is read in that
// code page and shown in the terminal's encoding, and given to JSON as UTF-8.
#pragma once

#include <string>

namespace ksacq {

// The code page of the module's texts (0: they pass as they are).
void SetModuleCodePage(unsigned code_page);

bool IsUtf8(const std::string& text);
std::string ForTerminal(const std::string& text);
std::string ForJson(const std::string& text);

}  // namespace ksacq
