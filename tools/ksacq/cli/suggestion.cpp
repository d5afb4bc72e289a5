#include "tools/ksacq/cli/suggestion.h"

#include <algorithm>
#include <cctype>

namespace ksacq {
namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Edits (insertions, deletions, changes, swaps of neighbours) from a to b.
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The edits a word of this length may be off by and still be meant: one in a short word, more
// in a long one.
size_t Allowed(size_t length) {
  return length <= 4 ? 1 : length <= 9 ? 2 : 3;
}

// Words longer than this are no typo of a name (and keep the table small).
constexpr size_t kLongest = 64;

}  // namespace

std::optional<std::string> Closest(const std::string& word, const std::vector<std::string>& known) {
  if (word.empty() || word.size() > kLongest) return std::nullopt;
  const std::string lower = Lower(word);
  std::optional<std::string> best;
  size_t best_distance = Allowed(word.size()) + 1;
  for (const std::string& each : known) {
    if (each.size() > kLongest) continue;
    const size_t distance = Distance(lower, Lower(each));
    if (distance < best_distance) {
      best_distance = distance;
      best = each;
    }
  }
  return best;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& known) {
  const std::optional<std::string> closest = Closest(word, known);
  return closest ? "did you mean `" + *closest + "`? " : "";
}

}  // namespace ksacq
