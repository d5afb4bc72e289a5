#include "tools/ksacq/trace/replay_words.h"

#include <algorithm>
#include <string_view>

namespace ksacq {
namespace {

struct OptionRule {
  std::string_view name;
  bool takes_value;
};

struct StepRule {
  std::string_view step;  // "" for the options before the first step
  size_t positionals;     // the words it takes that are not options
  std::vector<OptionRule> options;
};

// Steps whose options say what to send to the camera or how to grab; none names a library,
// and the one file name (-o) is put into the replay's output folder by its file name alone.
// Left out: sim (the trace library is no simulator), trace and replay (a replay runs alone),
// and the global --interface, --json, --trace and --version (the replaying command line's).
const std::vector<StepRule>& Rules() {
  static const std::vector<StepRule> rules = {
      {"",
       0,
       {{"--device", true},
        {"--color-space", true},
        {"--bits-per-channel", true},
        {"--image-width", true},
        {"--image-height", true},
        {"--start-row", true},
        {"--start-column", true},
        {"--horizontal-resolution", true},
        {"--vertical-resolution", true},
        {"--field", true},
        {"--external-trigger", true},
        {"--camera-type", true},
        {"--port", true},
        {"--line-in", true},
        {"--generic", true}}},
      {"list", 0, {{"--names", false}}},
      {"info", 1, {}},
      {"params", 0, {}},
      {"interface", 0, {}},
      {"start", 0, {{"--max-delay", true}}},
      {"set",
       2,
       {{"-i", false},
        {"--int", false},
        {"-f", false},
        {"--float", false},
        {"-s", false},
        {"--string", false},
        {"--no-check", false}}},
      {"get", 1, {}},
      {"grab",
       0,
       {{"-n", true},
        {"--count", true},
        {"-o", true},
        {"--output", true},
        {"--discard", false},
        {"--async", false},
        {"--max-delay", true},
        {"--check-sequence", false},
        {"--max-timeouts", true},
        {"--max-dropped", true}}},
      {"trigger", 0, {{"--software", false}, {"--rate", true}, {"--stop", false}}},
      {"check", 0, {{"--quick", false}, {"--json", false}, {"--device", true}, {"--cycles", true}}},
  };
  return rules;
}

// The global options the replaying command line gives: left out without a word.
bool OwnGlobalFlag(std::string_view word) {
  return word == "--json" || word == "--trace";
}

// Every step name of the command line, allowed or not: where a step left out ends.
bool IsStepName(std::string_view word) {
  static constexpr std::string_view kOthers[] = {"sim", "trace", "replay"};
  return std::any_of(Rules().begin() + 1, Rules().end(),
                     [&](const StepRule& rule) { return rule.step == word; }) ||
         std::find(std::begin(kOthers), std::end(kOthers), word) != std::end(kOthers);
}

const StepRule* RuleOf(std::string_view step) {
  for (const StepRule& rule : Rules()) {
    if (rule.step == step) return &rule;
  }
  return nullptr;
}

// The option a word starts: "--name", "--name=value", or a short "-n" with or without its
// value attached ("-n2"). Null when the rule has no such option.
const OptionRule* OptionOf(const StepRule& rule, std::string_view word, bool* value_attached) {
  *value_attached = false;
  for (const OptionRule& option : rule.options) {
    if (word == option.name) return &option;
    if (!option.takes_value || word.substr(0, option.name.size()) != option.name) continue;
    const bool is_short = option.name.size() == 2 && option.name[1] != '-';
    if (is_short || word[option.name.size()] == '=') {
      *value_attached = true;
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

ReplayWords AllowedWords(const std::vector<std::string>& recorded) {
  ReplayWords out;
  const StepRule* rule = RuleOf("");
  size_t positionals = 0;
  bool rest_positional = false;  // after "--": the step's words, never options
  std::string left_out;          // a step outside the list, with its words
  const auto end_left_out = [&] {
    if (!left_out.empty()) out.ignored.push_back(left_out);
    left_out.clear();
  };
  for (size_t i = 0; i < recorded.size(); ++i) {
    const std::string& word = recorded[i];
    if (IsStepName(word) && (rule == nullptr || positionals >= rule->positionals)) {
      end_left_out();
      rule = RuleOf(word);
      positionals = 0;
      rest_positional = false;
      if (rule != nullptr) {
        out.words.push_back(word);
      } else {
        left_out = word;
      }
      continue;
    }
    if (rule == nullptr) {
      left_out += " " + word;
      continue;
    }
    if (rest_positional || word.empty() || word[0] != '-' || word == "-") {
      if (positionals < rule->positionals) {
        out.words.push_back(word);
        ++positionals;
      } else {
        out.ignored.push_back(word);
      }
      continue;
    }
    if (word == "--" && rule->positionals > positionals) {
      out.words.push_back(word);
      rest_positional = true;
      continue;
    }
    bool attached = false;
    const OptionRule* option = OptionOf(*rule, word, &attached);
    if (option == nullptr) {
      if (rule->step.empty() && OwnGlobalFlag(word)) continue;
      // An option outside the list, with the word after it when that is no step or option of
      // its own (its value, as far as can be told).
      std::string named = word;
      const bool may_have_value = word.find('=') == std::string::npos && word.size() > 2;
      if (may_have_value && i + 1 < recorded.size() && !IsStepName(recorded[i + 1]) &&
          (recorded[i + 1].empty() || recorded[i + 1][0] != '-')) {
        named += " " + recorded[++i];
      }
      out.ignored.push_back(named);
      continue;
    }
    out.words.push_back(word);
    if (option->takes_value && !attached && i + 1 < recorded.size()) {
      out.words.push_back(recorded[++i]);
    }
  }
  end_left_out();
  return out;
}

std::vector<std::pair<std::string, std::string>> AllowedOptions() {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const StepRule& rule : Rules()) {
    if (rule.options.empty()) pairs.emplace_back(rule.step, "");
    for (const OptionRule& option : rule.options) pairs.emplace_back(rule.step, option.name);
  }
  return pairs;
}

}  // namespace ksacq
