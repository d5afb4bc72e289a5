/*
 * Reads registry export text into a map of keys and values, and adds empty sections to such text.
 * Parse first has TextOf settle the encoding, then takes lines from one LineReader and sorts them
 * into sections and values. The same reader goes down to ParseByteList, so a continued byte list
 * uses up its own lines before the main loop asks for another. Paths and names are folded both
 * when stored and when looked up, which is what makes the maps' exact comparison ignore ASCII
 * case. Appending works on the text alone and does not parse it, so it relies on the caller for a
 * well-formed file and a valid key.
 */
#include "platform/posix/registry_format.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/posix/utf16.h"

namespace platform::posix {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";
constexpr std::array<std::string_view, 5> kPredefinedRoots = {
    kLocalMachine, "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT", "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

// Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through and folding never alters a text's length.
char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Fold(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digits must have passed IsHexNumber with at most 8 of them: HexDigit's -1 would be added as
// a huge number, and a ninth digit would push the first out of the 32 bits. "2a" gives 2 * 16 + 10
// = 42.
uint32_t HexNumber(std::string_view digits) {
  uint32_t number = 0;
  for (char c : digits) number = number * 16 + static_cast<uint32_t>(HexDigit(c));
  return number;
}

bool IsHexNumber(std::string_view text, size_t min_digits, size_t max_digits) {
  if (text.size() < min_digits || text.size() > max_digits) return false;
  for (char c : text) {
    if (HexDigit(c) < 0) return false;
  }
  return true;
}

// Lines without their ending: LF, or CR LF (a CR at the very end of the file counts too).
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  // The line is a view into the text given to the constructor, which must outlive it. A final line
  // ending yields no extra empty line: "a\n" is one line.
  bool Next(std::string_view* line) {
    if (rest_.empty()) return false;
    ++number_;
    size_t end = rest_.find('\n');
    *line = rest_.substr(0, end);
    // Without the test for npos, end + 1 would wrap to 0 on an unterminated last line and the
    // reader would hand it out forever.
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    return true;
  }

  // The number of the last line read, counted from 1.
  int number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

// A quoted text starting at text[*pos]; on success *pos is just past the closing quote.
std::optional<std::string> ParseQuoted(std::string_view text, size_t* pos) {
  // On every failure *pos keeps its old value.
  if (*pos >= text.size() || text[*pos] != '"') return std::nullopt;
  std::string content;
  for (size_t i = *pos + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      *pos = i + 1;
      return content;
    }
    if (c == '\\') {
      // The backslash is dropped and the character after it taken literally, so an escaped quote
      // does not end the text. A backslash before anything else, or as the last character, fails
      // the whole text.
      if (++i == text.size() || (text[i] != '\\' && text[i] != '"')) return std::nullopt;
      c = text[i];
    }
    content += c;
  }
  return std::nullopt;
}

// Two-digit hex numbers separated by commas; `first` is the rest of the value's line, and each
// segment ending in '\' continues on the next line.
std::optional<std::string> ParseByteList(std::string_view first, LineReader& lines) {
  std::string joined;
  std::string_view segment = Trim(first);
  // Trimming each segment first lets blanks follow the backslash and indent the next line: "41,\"
  // and then "  42" join to "41,42", the bytes "AB". Nothing is put between segments, so the comma
  // has to be in the text.
  while (!segment.empty() && segment.back() == '\\') {
    segment.remove_suffix(1);
    joined += segment;
    std::string_view next;
    // The last line of the file promised a continuation that never came.
    if (!lines.Next(&next)) return std::nullopt;
    segment = Trim(next);
  }
  joined += segment;

  std::string bytes;
  std::string_view rest = joined;
  // An empty list is a value without data. A comma with nothing after it is different: "41,"
  // leaves an empty last item, which fails the two-digit test below.
  if (Trim(rest).empty()) return bytes;
  while (true) {
    size_t comma = rest.find(',');
    std::string_view item = Trim(rest.substr(0, comma));
    if (!IsHexNumber(item, 2, 2)) return std::nullopt;
    bytes += static_cast<char>(HexDigit(item[0]) * 16 + HexDigit(item[1]));
    if (comma == std::string_view::npos) return bytes;
    rest.remove_prefix(comma + 1);
  }
}

std::optional<RegistryValue> ParseDword(std::string_view digits) {
  if (!IsHexNumber(digits, 8, 8)) return std::nullopt;
  uint32_t number = HexNumber(digits);
  RegistryValue value;
  // Shifting puts the lowest byte first on a host of either byte order: 0000002a becomes 2A 00 00
  // 00. The kind stays at its default, kOther.
  for (int i = 0; i < 4; ++i) value.bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
  return value;
}

// The editor exports an expandable string as the registry holds it, in UTF-16LE; it reads up to
// its first NUL character, as the system's ANSI calls read it.
RegistryValue ExpandableString(const std::string& bytes) {
  std::optional<std::string> text = Utf16LeToUtf8(bytes);
  // An odd number of bytes or an unpaired surrogate cannot be decoded, so the raw bytes are kept
  // under a kind that is not text.
  if (!text) return RegistryValue{ValueKind::kOther, bytes};
  // Without a NUL, find gives npos, the largest size_t, and the minimum keeps the whole text. The
  // terminator is then added exactly once in either case.
  text->resize(std::min(text->size(), text->find('\0')));
  return RegistryValue{ValueKind::kExpandableString, *text + '\0'};
}

// The data must come trimmed, with `lines` standing just after its line. Only the byte list forms
// read further lines.
std::optional<RegistryValue> ParseData(std::string_view data, LineReader& lines) {
  if (!data.empty() && data.front() == '"') {
    size_t end = 0;
    std::optional<std::string> text = ParseQuoted(data, &end);
    // Nothing may follow the closing quote, not even a comment.
    if (!text || end != data.size()) return std::nullopt;
    return RegistryValue{ValueKind::kString, *text + '\0'};
  }
  if (StartsWithIgnoringCase(data, "dword:")) return ParseDword(data.substr(6));
  if (StartsWithIgnoringCase(data, "hex:")) {
    std::optional<std::string> bytes = ParseByteList(data.substr(4), lines);
    if (!bytes) return std::nullopt;
    return RegistryValue{ValueKind::kOther, *bytes};
  }
  if (StartsWithIgnoringCase(data, "hex(")) {
    size_t close = data.find("):");
    if (close == std::string_view::npos) return std::nullopt;
    // The prefix fills positions 0 to 3, so the closing bracket is found at 4 or later and the
    // subtraction cannot wrap. "hex(7):" has it at 5, which leaves "7"; "hex():" leaves an empty
    // kind, refused below.
    std::string_view kind = data.substr(4, close - 4);
    if (!IsHexNumber(kind, 1, 8)) return std::nullopt;
    std::optional<std::string> bytes = ParseByteList(data.substr(close + 2), lines);
    if (!bytes) return std::nullopt;
    // Comparing the number rather than the digits makes hex(0001) the same as hex(1).
    switch (HexNumber(kind)) {
      case 1:
        return RegistryValue{ValueKind::kString, *bytes};
      case 2:
        return ExpandableString(*bytes);
      default:
        return RegistryValue{ValueKind::kOther, *bytes};
    }
  }
  return std::nullopt;
}

// An empty name stands for the key's default value, so @=... and ""=... set the same entry.
struct ValueLine {
  std::string folded_name;
  RegistryValue value;
};

// The line must not be empty, since its first character is read unchecked; Parse skips blank lines
// before coming here.
std::optional<ValueLine> ParseValueLine(std::string_view line, LineReader& lines) {
  size_t pos = 0;
  std::string name;
  if (line.front() == '@') {
    pos = 1;
  } else {
    std::optional<std::string> quoted = ParseQuoted(line, &pos);
    if (!quoted) return std::nullopt;
    name = std::move(*quoted);
  }
  std::string_view rest = Trim(line.substr(pos));
  if (rest.empty() || rest.front() != '=') return std::nullopt;
  std::optional<RegistryValue> value = ParseData(Trim(rest.substr(1)), lines);
  if (!value) return std::nullopt;
  return ValueLine{Fold(name), std::move(*value)};
}

struct Section {
  bool is_local_machine = false;
  std::string folded_path;
};

// Splits at the first backslash: "[HKEY_LOCAL_MACHINE\Software\A]" gives the root and the folded
// path "software\a". The path is checked under the other roots too, though Parse drops their
// values.
std::optional<Section> ParseSection(std::string_view line) {
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  std::string_view inner = line.substr(1, line.size() - 2);
  size_t separator = inner.find('\\');
  std::string_view root = inner.substr(0, separator);
  bool is_predefined = false;
  for (std::string_view predefined : kPredefinedRoots) {
    is_predefined = is_predefined || EqualsIgnoringCase(root, predefined);
  }
  if (!is_predefined) return std::nullopt;
  std::string_view path;
  if (separator != std::string_view::npos) {
    path = inner.substr(separator + 1);
    // IsValidSubKey accepts "" as the root itself, so a section with a backslash and nothing after
    // it has to be refused separately.
    if (path.empty() || !IsValidSubKey(path)) return std::nullopt;
  }
  return Section{EqualsIgnoringCase(root, kLocalMachine), Fold(path)};
}

// The file's text without its byte order mark: a view of the file itself, or of `decoded`, the
// UTF-8 form of a UTF-16LE file. Answers why when there is none.
std::optional<std::string> TextOf(std::string_view file, std::string& decoded,
                                  std::string_view* text) {
  // Answering nothing is the success case, and only then is `text` ready for use. It may point
  // into `decoded`, so that string must stay alive and unchanged while the text is read.
  if (file.starts_with(kUtf16BeMark)) {
    return "UTF-16 big-endian; save it as UTF-16LE (Unicode) or UTF-8";
  }
  if (file.starts_with(kUtf16LeMark)) {
    std::optional<std::string> utf8 = Utf16LeToUtf8(file.substr(kUtf16LeMark.size()));
    if (!utf8) return "a UTF-16LE byte order mark, but no UTF-16LE text after it";
    decoded = std::move(*utf8);
    *text = decoded;
    // The search has to follow the decoding, because in UTF-16LE every ASCII character carries a
    // zero byte.
    if (text->find('\0') != std::string_view::npos) return "a NUL character in its text";
    return std::nullopt;
  }
  *text = file.starts_with(kByteOrderMark) ? file.substr(kByteOrderMark.size()) : file;
  if (text->find('\0') != std::string_view::npos) {
    return "a NUL byte: neither UTF-8 nor UTF-16LE with a byte order mark";
  }
  return std::nullopt;
}

// The text with an empty section for `sub_key` added at its end, in the text's own line ending.
std::string AppendSectionText(std::string_view file, std::string_view sub_key) {
  // The first line decides the ending for all that is added; a text without any LF gets LF. The
  // test for a position above 0 keeps the look at the preceding character inside the text.
  size_t first_line_end = file.find('\n');
  bool uses_crlf = first_line_end != std::string_view::npos && first_line_end > 0 &&
                   file[first_line_end - 1] == '\r';
  std::string_view newline = uses_crlf ? "\r\n" : "\n";

  std::string grown(file);
  if (!grown.empty()) {
    if (grown.back() != '\n') {
      // A lone CR at the end is already half of a CR LF, so only the LF is added; a full CR LF
      // would leave two CRs.
      grown += grown.back() == '\r' ? std::string_view("\n") : newline;  // Complete the line.
    }
    // Sections are set apart by a blank line, as the system's own exports do.
    std::string_view lines(grown);
    // The text surely ends in LF here. Its last ending is cut off and then everything before the
    // last line, so "a\r\n" leaves "a" and gets a blank line, while "a\n\n" leaves nothing and
    // gets none.
    lines.remove_suffix(1);
    if (!lines.empty() && lines.back() == '\r') lines.remove_suffix(1);
    size_t last_line_start = lines.rfind('\n');
    if (last_line_start != std::string_view::npos) lines.remove_prefix(last_line_start + 1);
    // `lines` views `grown`, whose storage this append may move, so the view must not be used
    // afterwards.
    if (!Trim(lines).empty()) grown += newline;
  }

  grown += '[';
  grown += kLocalMachine;
  if (!sub_key.empty()) {
    grown += '\\';
    grown += sub_key;
  }
  grown += ']';
  grown += newline;
  return grown;
}

}  // namespace

std::optional<RegistryDocument> RegistryDocument::Parse(std::string_view file,
                                                        std::string* problem) {
  auto reject = [problem](std::string why) -> std::optional<RegistryDocument> {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
  };
  // Tested before decoding, so the limit counts the file's own bytes and not those of its UTF-8
  // form.
  if (file.size() > kMaxRegistryFileBytes) return reject("larger than 16 MiB");
  std::string decoded;
  std::string_view text;
  if (const std::optional<std::string> why = TextOf(file, decoded, &text)) return reject(*why);

  LineReader lines(text);
  std::string_view line;
  // Blanks around the header are allowed, but its letter case must match exactly.
  if (!lines.Next(&line) || Trim(line) != kRegistryHeader) {
    return reject("the first line is not \"" + std::string(kRegistryHeader) + "\"");
  }

  RegistryDocument document;
  // Kept apart from the pointer below, which is null both before the first section and inside a
  // section of another root; only the first makes a value an error.
  bool in_section = false;
  RegistryValues* section_values = nullptr;  // Null in sections of the other roots.
  while (lines.Next(&line)) {
    // A value's continuation lines count to the line it starts on.
    const int number = lines.number();
    auto reject_line = [&](std::string_view why) {
      return reject("line " + std::to_string(number) + ": " + std::string(why));
    };
    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      std::optional<Section> section = ParseSection(line);
      if (!section) return reject_line("not a key section [HKEY_...\\...]");
      in_section = true;
      // The lookup creates the key even if no value follows, so FindKey also finds empty keys, and
      // a repeated section gets the existing entry. Later insertions do not move a std::map's
      // elements, so the pointer stays good.
      section_values =
          section->is_local_machine ? &document.keys_[std::move(section->folded_path)] : nullptr;
    } else if (line.front() == '"' || line.front() == '@') {
      if (!in_section) return reject_line("a value before the first key section");
      // Values that will be dropped are parsed as well: this rejects malformed ones and moves the
      // reader past their continuation lines.
      std::optional<ValueLine> value = ParseValueLine(line, lines);
      if (!value) return reject_line("not a value \"name\"=data");
      if (section_values != nullptr) {
        (*section_values)[std::move(value->folded_name)] = std::move(value->value);
      }
    } else {
      return reject_line("neither a key section, a value, a comment nor blank");
    }
  }
  return document;
}

// The pointer leads into this document and lasts no longer than it. A key whose section is empty
// answers an empty map, not null.
const RegistryValues* RegistryDocument::FindKey(std::string_view sub_key) const {
  auto key = keys_.find(Fold(sub_key));
  return key == keys_.end() ? nullptr : &key->second;
}

const RegistryValue* FindValue(const RegistryValues& values, std::string_view name) {
  auto value = values.find(Fold(name));
  return value == values.end() ? nullptr : &value->second;
}

bool IsValidSubKey(std::string_view sub_key) {
  // The explicit length of 3 brings the NUL into the set; as a plain literal it would stop before
  // it.
  if (sub_key.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return false;
  }
  if (sub_key.empty()) return true;
  return sub_key.front() != '\\' && sub_key.back() != '\\' &&
         sub_key.find("\\\\") == std::string_view::npos;
}

std::optional<std::string> AppendKeySection(std::string_view file, std::string_view sub_key) {
  if (!file.starts_with(kUtf16LeMark)) return AppendSectionText(file, sub_key);
  // The new lines are made in UTF-8 beside the file's text, then written in its encoding.
  std::optional<std::string> text = Utf16LeToUtf8(file.substr(kUtf16LeMark.size()));
  if (!text) return std::nullopt;
  const std::string grown = AppendSectionText(*text, sub_key);
  // AppendSectionText only adds at the end, so whatever lies past the old length is exactly the
  // new lines. Encoding just those leaves the file's own bytes as they were, byte order mark
  // included.
  std::optional<std::string> added = Utf8ToUtf16Le(std::string_view(grown).substr(text->size()));
  if (!added) return std::nullopt;
  return std::string(file) + *added;
}

// The LF after the header makes the section use LF too, with a blank line between them.
std::string NewRegistryFile(std::string_view sub_key) {
  return AppendSectionText(std::string(kRegistryHeader) + "\n", sub_key);
}

}  // namespace platform::posix
