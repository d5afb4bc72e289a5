// ksacq's command line, any words: the parser answers a run or an exit status of 0 (help) or 2
// (usage error), never a crash or an escaping exception; every grab it accepts has a pattern
// that names a distinct file for each frame (fuzz/frame_pattern_checks.h).
//
// Input: the words after the program's name, separated by NUL bytes.
//
// Throughput: each parse builds ksacq's whole command-line description (steps, options,
// validators, help texts) anew, as the program does once per run; that, not the words, is most
// of an input's time.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/frame_pattern_checks.h"
#include "fuzz/require.h"
#include "tools/ksacq/cli/command_line.h"

namespace {

constexpr size_t kMaxWords = 48;

// Swallows what the parser writes (help, usage errors) for the length of one parse.
class Silenced {
 public:
  Silenced() : out_(std::cout.rdbuf(sink_.rdbuf())), err_(std::cerr.rdbuf(sink_.rdbuf())) {}
  ~Silenced() {
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
  }

 private:
  std::ostringstream sink_;
  std::streambuf* out_;
  std::streambuf* err_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words = {"ksacq"};
  std::string word;
  for (char c : input) {
    if (c != '\0') {
      word += c;
      continue;
    }
    words.push_back(word);
    word.clear();
    if (words.size() > kMaxWords) break;
  }
  if (words.size() <= kMaxWords) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& each : words) argv.push_back(each.data());
  argv.push_back(nullptr);

  ksacq::Invocation invocation;
  ksacq::ParseOutcome outcome{};
  {
    Silenced silenced;
    outcome = ksacq::ParseCommandLine(static_cast<int>(words.size()), argv.data(), &invocation);
  }
  if (!outcome.run) {
    KS_REQUIRE(outcome.exit_code == 0 || outcome.exit_code == ksacq::kUsageError,
               "a parse that runs nothing exits 0 or 2");
    return 0;
  }
  KS_REQUIRE(outcome.exit_code == 0, "a parse that runs exits 0");
  KS_REQUIRE(!invocation.steps.empty(), "a parse that runs has a step");
  for (const ksacq::Step& step : invocation.steps) {
    const auto* grab = std::get_if<ksacq::GrabStep>(&step);
    if (grab == nullptr) continue;
    KS_REQUIRE(grab->count >= 1, "an accepted grab takes a frame at least");
    if (grab->discard) {
      KS_REQUIRE(grab->pattern.empty(), "a grab that writes nothing names no file");
      continue;
    }
    std::string error;
    const std::optional<ksacq::FramePattern> pattern =
        ksacq::FramePattern::Parse(grab->pattern, grab->count, &error);
    KS_REQUIRE(pattern.has_value(), "an accepted grab's pattern parses: " + error);
    KS_REQUIRE(!grab->pattern.empty(), "an accepted grab names a file");
    ksfuzz::CheckPattern(*pattern, grab->count, grab->pattern);
  }
  return 0;
}
