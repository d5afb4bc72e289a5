#include "tools/ksacq/cli/help_text.h"

#include <sstream>

namespace ksacq {
namespace {

// The column where the help's option descriptions begin (CLI11's default).
constexpr size_t kDescriptionColumn = 30;

// Where a line's further lines begin: an option's under its description (after its names and
// the gap of two or more spaces, or at the description column when the names fill it), else
// under the line's first letter.
size_t HangingIndent(const std::string& line) {
  const size_t text = line.find_first_not_of(' ');
  if (text == std::string::npos) return 0;
  if (text < 2 || text > 8 || line[text] != '-') return text;
  const size_t gap = line.find("  ", text);
  const size_t description =
      gap != std::string::npos ? line.find_first_not_of(' ', gap) : std::string::npos;
  return description != std::string::npos ? description : kDescriptionColumn;
}

void WrapLine(const std::string& line, size_t columns, std::string* out) {
  if (line.size() <= columns) {
    *out += line + "\n";
    return;
  }
  const size_t indent = HangingIndent(line);
  // A hanging indent that leaves too little room starts the further lines at the line's text.
  const size_t hang = indent + 20 <= columns ? indent : line.find_first_not_of(' ');
  const size_t text = line.find_first_not_of(' ');
  std::string current = line.substr(0, text);
  size_t position = text;
  bool first_word = true;
  bool first_line = true;  // keeps the line's own spacing (the gap before a description)
  while (position < line.size()) {
    const size_t start = line.find_first_not_of(' ', position);
    if (start == std::string::npos) break;
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    const std::string word = line.substr(start, end - start);
    const size_t gap = first_word ? 0 : first_line ? start - position : 1;
    if (!first_word && current.size() + gap + word.size() > columns) {
      *out += current + "\n";
      current = std::string(hang, ' ') + word;
      first_line = false;
    } else {
      current += std::string(gap, ' ') + word;
    }
    first_word = false;
    position = end;
  }
  *out += current + "\n";
}

}  // namespace

std::string WrapHelp(const std::string& text, size_t columns) {
  std::string out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) WrapLine(line, columns, &out);
  if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
  return out;
}

}  // namespace ksacq
