// UTF-16LE to UTF-8 and back, for registry files as the system's registry editor saves them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::posix {

// Whole code units with every surrogate paired; nothing otherwise. NUL characters pass.
std::optional<std::string> Utf16LeToUtf8(std::string_view bytes);

// Well-formed UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF); nothing otherwise.
std::optional<std::string> Utf8ToUtf16Le(std::string_view text);

}  // namespace platform::posix
