// "Did you mean ...": the known word closest to a mistyped one (a letter left out, added,
// changed or two swapped, letter case aside), if any is close enough to be meant.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ksacq {

std::optional<std::string> Closest(const std::string& word, const std::vector<std::string>& known);

// "did you mean `X`? " for the closest known word, or "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& known);

}  // namespace ksacq
