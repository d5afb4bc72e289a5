// The registry file: the Windows registry export format read into keys and values, and the one
// edit the layer makes to it, adding an empty key.
//
// A file is well formed when all of these hold, and malformed otherwise:
//   - it holds at most kMaxRegistryFileBytes bytes;
//   - it is UTF-16LE starting with its byte order mark (what the system's registry editor
//     exports), read as the same text in UTF-8; or any other bytes, UTF-8 with or without its
//     byte order mark, read as they stand (so texts in another 8-bit code page pass unchanged);
//   - it holds no NUL character;
//   - its first line is "Windows Registry Editor Version 5.00";
//   - lines end in LF or CR LF; spaces and tabs around a line are ignored (not inside brackets
//     or quotes);
//   - every other line is blank, a comment (first character ';'), a section or a value;
//   - a section is "[ROOT]" or "[ROOT\path]": ROOT one of the five predefined key names (any
//     letter case), the path's parts separated by single backslashes, none of them empty. The
//     key path is everything between the first '[' and the last ']'. Only HKEY_LOCAL_MACHINE
//     sections are kept; values under the other roots are checked, then dropped;
//   - a value comes after a section: a quoted name, or '@' for the key's default value, then
//     '=' (spaces and tabs around it allowed), then one of
//       "text"          a string, stored as its bytes plus a NUL terminator;
//       hex(1):41,42    a string given as bytes, stored exactly as given (terminator or not);
//       hex(2):25,00    an expandable string, as the editor exports it: UTF-16LE bytes, stored
//                       as UTF-8 up to the first NUL character, plus a NUL terminator (bytes
//                       that are no UTF-16LE text make it a value of no text kind);
//       hex:…, hex(N):… other kinds given as bytes (N up to 8 hex digits, N not 1 or 2);
//       dword:0000002a  a number, exactly 8 hex digits;
//     a quoted name or text escapes only '\\' and '\"' and ends on its own line; a byte list is
//     two-digit hex numbers separated by commas, and a line ending in '\' continues it on the
//     next line.
// Deletions ("[-…]", "name"=-) and any other line make the file malformed. Duplicate sections
// merge; of duplicate values the last one wins. Key and value names compare without regard to
// ASCII letter case.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::posix {

inline constexpr size_t kMaxRegistryFileBytes = size_t{16} << 20;
inline constexpr std::string_view kRegistryHeader = "Windows Registry Editor Version 5.00";

enum class ValueKind {
  kString,            // REG_SZ
  kExpandableString,  // REG_EXPAND_SZ: %NAME% is replaced when it is read
  kOther,             // numbers, byte lists, lists of texts
};

struct RegistryValue {
  ValueKind kind = ValueKind::kOther;
  std::string bytes;  // The value's data, exactly as RegQueryValueExA would copy it.
  bool operator==(const RegistryValue&) const = default;
};

// A key's values by their folded (lower-case) names.
using RegistryValues = std::map<std::string, RegistryValue>;

class RegistryDocument {
 public:
  // Answers nothing for a malformed file, and says in `problem` (when given) what is wrong, for
  // a message: "line 7: not a value ...".
  static std::optional<RegistryDocument> Parse(std::string_view file,
                                               std::string* problem = nullptr);

  // The values of the key `sub_key` under HKEY_LOCAL_MACHINE ("" is the root itself), or null
  // when no section names it.
  const RegistryValues* FindKey(std::string_view sub_key) const;

  // Every HKEY_LOCAL_MACHINE key by its folded path.
  const std::map<std::string, RegistryValues>& keys() const { return keys_; }

 private:
  std::map<std::string, RegistryValues> keys_;
};

// The value named `name` (any letter case) among `values`, or null.
const RegistryValue* FindValue(const RegistryValues& values, std::string_view name);

// True when `sub_key` can name a key: "" for the root, else parts separated by single
// backslashes, none of them empty, and no line break.
bool IsValidSubKey(std::string_view sub_key);

// The file (a well-formed one) with an empty section for `sub_key` (a valid one) added at its
// end: every byte of `file` stays as it was, the new lines follow the file's own line ending
// and encoding. Nothing when the key cannot be written in that encoding (a UTF-16LE file and a
// key name that is no UTF-8).
std::optional<std::string> AppendKeySection(std::string_view file, std::string_view sub_key);

// A new file holding the header and an empty section for `sub_key`.
std::string NewRegistryFile(std::string_view sub_key);

}  // namespace platform::posix
