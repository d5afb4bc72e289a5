// The message table against the committed statement of the texts
// (tests/integration/host_answers.txt): every stated row in all three languages, byte for byte,
// and no other row shown. The module shows only its own language, so the other two are compared
// here, where every language can be asked.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "camlib/messages.h"
#include "tests/support/host_answers.h"

namespace {

TEST(MessageTexts, EveryStatedRowInEveryLanguage) {
  std::set<int> stated_rows;
  int stated = 0;
  for (const kstest::AnswerLine& line : kstest::ReadHostAnswers()) {
    if (line.kind() != "message") continue;
    const int row = std::stoi(line.words[1].text);
    const int language = std::stoi(line.words[2].text);
    SCOPED_TRACE("message " + std::to_string(row) + " in language " + std::to_string(language));
    EXPECT_EQ(std::string(MessageText(row, language)), line.words[3].text);
    stated_rows.insert(row);
    ++stated;
  }
  EXPECT_EQ(stated, static_cast<int>(stated_rows.size()) * kMessageLanguages)
      << "a stated row lacks a language";
  for (int row = 0; row < kMessageRows; ++row) {
    if (stated_rows.count(row) != 0) continue;
    for (int language = 0; language < kMessageLanguages; ++language) {
      EXPECT_STREQ(MessageText(row, language), "") << "row " << row << " is shown by nothing";
    }
  }
}

}  // namespace
