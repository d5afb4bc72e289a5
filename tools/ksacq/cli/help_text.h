// Help text wrapped to a terminal's 80 columns: a long line breaks between words, its further
// lines indented as the line's text begins (an option's description under its description).
#pragma once

#include <string>

namespace ksacq {

inline constexpr size_t kHelpColumns = 80;

std::string WrapHelp(const std::string& text, size_t columns = kHelpColumns);

}  // namespace ksacq
