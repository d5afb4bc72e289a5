// Texts from a trace as a terminal may show them: a trace is outside input, and its texts
// (notes, function names, the texts a call carried) may hold escape sequences that clear a
// screen or write a clipboard.
#pragma once

#include <string>
#include <string_view>

namespace kstrace {

// Control characters (C0, DEL, and the C1 range) and bytes that are no UTF-8 as \xNN (\n, \r,
// \t as such), a backslash as \\; printable UTF-8 as it is.
std::string EscapedText(std::string_view text);

}  // namespace kstrace
