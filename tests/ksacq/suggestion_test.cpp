// The known word meant by a mistyped one, and help text wrapped to 80 columns.
#include "tools/ksacq/cli/suggestion.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/ksacq/cli/help_text.h"

namespace ksacq {
namespace {

// Each known word is looked up by a spelling that is off by one small slip, and the rest of the
// table holds words that must find nothing.
TEST(SuggestionTest, TheClosestWordWithinATypoOrNone) {
  const std::vector<std::string> steps = {"list", "info", "params", "set", "get", "grab", "view"};
  const std::vector<std::string> options = {"--count", "--output", "--check-sequence", "--async"};
  struct Case {
    std::string word;
    // Points at one of the two vectors above, so a step is compared with steps and an option with
    // options.
    const std::vector<std::string>* known;
    std::optional<std::string> meant;
  };
  const Case cases[] = {
      {"grba", &steps, "grab"},  // two letters swapped
      {"lst", &steps, "list"},   // one left out
      {"GRAB", &steps, "grab"},  // letter case aside
      {"paramss", &steps, "params"},
      {"xyz", &steps, std::nullopt},       // nothing close
      {"gt", &steps, "get"},               // a short word, one edit
      {"grabbing", &steps, std::nullopt},  // too far from any
      {"--cont", &options, "--count"},
      {"--check-sequnce", &options, "--check-sequence"},
      {"--asnyc", &options, "--async"},
      {"", &steps, std::nullopt},
      {std::string(500, 'g'), &steps, std::nullopt},  // no table for a word this long
  };
  for (const Case& each : cases) {
    // Cut to 20 characters, or the word of 500 letters would fill the failure message.
    SCOPED_TRACE(each.word.substr(0, 20));
    EXPECT_EQ(Closest(each.word, *each.known), each.meant);
  }
  // The trailing space belongs to the answer, and with no match the whole answer is empty, so a
  // caller can put it in front of other text without a check.
  EXPECT_EQ(DidYouMean("grba", steps), "did you mean `grab`? ");
  EXPECT_EQ(DidYouMean("xyz", steps), "");
}

TEST(HelpTextTest, LongLinesBreakBetweenWordsUnderTheirDescription) {
  // The description starts at column 30. The first expected line fills exactly 80 columns, so 80
  // is still allowed.
  const std::string option =
      "  --host DIR                  the host's folder, holding its C interface library and "
      "host library (else KESTROLANE_HOST, else the build tree's stand-in)";
  // With no description column, the rest continues at column 0. The first line ends at 75 columns
  // because " them;" would make it 81.
  const std::string paragraph =
      "Grabs frames and writes each as a PNG file, or streams them without writing them; ends "
      "with the stream's statistics.";
  // Indent and names take 29 columns, so a single space parts them from the description. The
  // continuation must still start at column 30.
  const std::string names_fill_the_column =
      "  --interface TEXT=Kestrolane interface module: a name (the host loads hAcq<NAME>.so "
      "from its folder) or a path";
  const std::string wrapped =
      WrapHelp(option + "\n" + paragraph + "\n" + names_fill_the_column + "\nshort line\n");
  std::istringstream lines(wrapped);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  const std::vector<std::string> expected = {
      "  --host DIR                  the host's folder, holding its C interface library",
      "                              and host library (else KESTROLANE_HOST, else the",
      "                              build tree's stand-in)",
      "Grabs frames and writes each as a PNG file, or streams them without writing",
      "them; ends with the stream's statistics.",
      "  --interface TEXT=Kestrolane interface module: a name (the host loads",
      "                              hAcq<NAME>.so from its folder) or a path",
      "short line",
  };
  EXPECT_EQ(got, expected);
  // getline yields the same lines with or without a final newline, so the newline is checked on
  // its own.
  EXPECT_EQ(wrapped.back(), '\n');
  // A word longer than the line stays whole.
  const std::string word(100, 'x');
  // The break replaces the space, and text given without a final newline gets none.
  EXPECT_EQ(WrapHelp("a " + word), "a\n" + word);
}

}  // namespace
}  // namespace ksacq
