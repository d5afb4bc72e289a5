// The recorded command line as a replay runs it. A trace is outside input: its note of the
// command line may name any library, file or step. A replay takes from it only the steps that
// drive the camera and their options, from an allow-list; everything else (the interface,
// steps outside the list, options not on it) is named and left out, never acted on. What
// replaces the global options is the replaying command line's own.
#pragma once

#include <string>
#include <vector>

namespace ksacq {

struct ReplayWords {
  std::vector<std::string> words;    // what the replay runs, in their order
  std::vector<std::string> ignored;  // what was left out, each as it was written
};

ReplayWords AllowedWords(const std::vector<std::string>& recorded);

// The step names and option names of the allow-list (for the test that keeps it in step with
// the command line): "STEP OPTION" pairs, "" for the global part.
std::vector<std::pair<std::string, std::string>> AllowedOptions();

}  // namespace ksacq
