// The committed file of every answer the interface gives the host without a camera
// (tests/integration/host_answers.txt), read into lines of words. A quoted word is a text with
// \" \\ and \xHH escapes; the others are kinds, names, numbers and cell types.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kstest {

struct AnswerWord {
  std::string text;
  bool quoted = false;
};

struct AnswerLine {
  int number = 0;  // in the file, for failure messages
  std::vector<AnswerWord> words;
  const std::string& kind() const { return words[0].text; }
};

// One answer cell: its type tag (1 integer, 2 float, 4 text) and value.
struct AnswerCell {
  int type = 0;
  int64_t integer = 0;
  double real = 0;
  std::string text;
  bool operator==(const AnswerCell&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const AnswerCell& cell) {
  if (cell.type == 1) return out << "int " << cell.integer;
  if (cell.type == 2) return out << "float " << cell.real;
  if (cell.type == 4) return out << "text \"" << cell.text << "\"";
  return out << "type " << cell.type;
}

inline const char* kHostAnswersPath = KS_SOURCE_DIR "/tests/integration/host_answers.txt";

// The file's lines, comments and blank lines left out; a line that does not read fails the test.
inline std::vector<AnswerLine> ReadHostAnswers() {
  std::vector<AnswerLine> lines;
  std::ifstream in(kHostAnswersPath, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << kHostAnswersPath;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (text.empty() || text[0] == '#') continue;
    AnswerLine line;
    line.number = number;
    for (size_t i = 0; i < text.size();) {
      if (text[i] == ' ') {
        ++i;
        continue;
      }
      AnswerWord word;
      if (text[i] != '"') {
        const size_t end = text.find(' ', i);
        word.text = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? text.size() : end;
      } else {
        word.quoted = true;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
          if (text[i] != '\\' || i + 1 >= text.size()) {
            word.text += text[i];
          } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
            word.text += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
          } else {
            word.text += text[++i];
          }
        }
        EXPECT_LT(i, text.size()) << "line " << number << ": a text is not closed";
        ++i;
      }
      line.words.push_back(word);
    }
    lines.push_back(line);
  }
  EXPECT_FALSE(lines.empty()) << kHostAnswersPath << " holds no answer";
  return lines;
}

// The cells written from word `first` on: a cell type word, then its values.
inline std::vector<AnswerCell> CellsFrom(const AnswerLine& line, size_t first) {
  std::vector<AnswerCell> cells;
  if (first >= line.words.size()) return cells;
  const std::string& type = line.words[first].text;
  for (size_t i = first + 1; i < line.words.size(); ++i) {
    AnswerCell cell;
    if (type == "int") {
      cell.type = 1;
      cell.integer = std::strtoll(line.words[i].text.c_str(), nullptr, 10);
    } else if (type == "float") {
      cell.type = 2;
      cell.real = std::strtod(line.words[i].text.c_str(), nullptr);
    } else if (type == "text") {
      cell.type = 4;
      cell.text = line.words[i].text;
    } else {
      ADD_FAILURE() << "line " << line.number << ": no cell type '" << type << "'";
      return cells;
    }
    cells.push_back(cell);
  }
  return cells;
}

}  // namespace kstest
