// What a replay takes from a recorded command line: the camera's steps and their options, the
// rest named and left out; and the allow-list against the command line it stands for.
#include "tools/ksacq/trace/replay_words.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "tools/ksacq/cli/command_line.h"

namespace {

using ksacq::AllowedWords;
using Words = std::vector<std::string>;

TEST(ReplayWordsTest, OnlyTheCamerasStepsAndTheirOptionsAreKept) {
  struct Case {
    const char* what;
    Words recorded;
    Words kept;
    Words ignored;
  };
  const Case cases[] = {
      {"a library the trace names",
       {"--interface", "./x.so", "list"},
       {"list"},
       {"--interface ./x.so"}},
      {"the interface in one word",
       {"--interface=/tmp/x.so", "info", "device"},
       {"info", "device"},
       {"--interface=/tmp/x.so"}},
      {"a recording as ksacq notes it",
       {"--json", "--device", "KS-C1280", "set", "shutter", "20000", "grab", "-n", "2", "-o",
        "gray-{n}.png", "info", "device"},
       {"--device", "KS-C1280", "set", "shutter", "20000", "grab", "-n", "2", "-o", "gray-{n}.png",
        "info", "device"},
       {}},
      {"values attached and after --",
       {"grab", "-n2", "--output=a.png", "--async", "set", "offsetX", "--", "-1"},
       {"grab", "-n2", "--output=a.png", "--async", "set", "offsetX", "--", "-1"},
       {}},
      {"an option outside the list, with its value",
       {"grab", "--discard", "--config", "/etc/shadow", "get", "shutter"},
       {"grab", "--discard", "get", "shutter"},
       {"--config /etc/shadow"}},
      {"steps outside the list, with their words",
       {"sim", "unplug", "--for", "2000", "grab", "--discard", "replay", "t.kstrace", "--script",
        "s.txt"},
       {"grab", "--discard"},
       {"sim unplug --for 2000", "replay t.kstrace --script s.txt"}},
      {"the host's own globals", {"--version", "--trace", "params"}, {"params"}, {"--version"}},
      {"a word too many", {"get", "shutter", "gain"}, {"get", "shutter"}, {"gain"}},
  };
  for (const Case& c : cases) {
    const ksacq::ReplayWords words = AllowedWords(c.recorded);
    EXPECT_EQ(words.words, c.kept) << c.what;
    EXPECT_EQ(words.ignored, c.ignored) << c.what;
  }
}

// Every step and option of the list is one of the command line's: its help names it.
TEST(ReplayWordsTest, TheListNamesOnlyWhatTheCommandLineKnows) {
  for (const auto& [step, option] : ksacq::AllowedOptions()) {
    std::vector<std::string> words = {"ksacq"};
    if (!step.empty()) words.push_back(step);
    words.push_back("--help");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    std::ostringstream help;
    std::streambuf* out = std::cout.rdbuf(help.rdbuf());
    ksacq::Invocation invocation;
    ksacq::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &invocation);
    std::cout.rdbuf(out);
    // Options are listed as "-n,--count" or "--names": the name ends at a comma or a blank.
    const std::string text = help.str();
    bool named = option.empty();
    for (size_t at = text.find(option); !named && at != std::string::npos;
         at = text.find(option, at + 1)) {
      const size_t end = at + option.size();
      const bool starts = at == 0 || text[at - 1] == ' ' || text[at - 1] == ',';
      named = starts && (end == text.size() || text[end] == ',' || text[end] == ' ');
    }
    EXPECT_TRUE(named) << step << " " << option << "\n" << text;
  }
}

}  // namespace
