// Invariants over every parameter row: what must hold of any row, whatever its values, so that a
// new row that breaks one is named by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "acq/params/dispatch.h"
#include "acq/params/lists.h"

namespace {

// An empty text: the invariant holds; otherwise why it does not.
using Check = std::string (*)(const ParamRow& r);

// Checks the parameter table as data, without running any set or get. Each check takes one row and
// returns an empty text or the reason it fails; the parameterized test applies one check to all of
// kParamRows and names the offending row. The checks share no state, and an optional part that is
// absent passes those concerned only with it. Two further tests compare rows with each other and
// with the dispatch tables and the public list built from them.
struct Invariant {
  const char* name;
  Check check;
};

void PrintTo(const Invariant& invariant, std::ostream* out) {
  *out << invariant.name;
}

// Works for negative values too; NaN fails because it never equals itself.
bool Whole(double value) {
  return std::floor(value) == value;
}

// The conditions are negated rather than reversed so that a NaN bound fails as well. A range with
// equal ends cannot pass, since a positive step is wider than its zero span; 0 to 10 with step 20
// fails for the same reason.
std::string RangeIsOrdered(const ParamRow& r) {
  if (!r.range) return {};
  const ParamRange& g = *r.range;
  if (!(g.minimum <= g.initial && g.initial <= g.maximum)) return "default outside the range";
  if (!(g.step > 0)) return "step not positive";
  if (!(g.step <= g.maximum - g.minimum)) return "step wider than the range";
  return {};
}

std::string RangeFitsTheType(const ParamRow& r) {
  if (!r.range) return {};
  if (r.type == ParamType::kString) return "a text parameter with a range";
  const ParamRange& g = *r.range;
  // Only integers need whole bounds and step; a float range may hold fractions.
  if (r.type == ParamType::kInteger &&
      !(Whole(g.minimum) && Whole(g.maximum) && Whole(g.step) && Whole(g.initial))) {
    return "an integer range with a fraction";
  }
  return {};
}

// A row describes its values in at most one way: texts, integers or a range. Texts belong to
// string rows and integers to integer rows.
std::string ValuesFitTheType(const ParamRow& r) {
  if (!r.texts.empty() && r.type != ParamType::kString) return "texts listed for a number";
  if (!r.integers.empty() && r.type != ParamType::kInteger) return "integers listed for no integer";
  if (!r.texts.empty() && !r.integers.empty()) return "both texts and integers listed";
  if (r.range && (!r.texts.empty() || !r.integers.empty())) return "both a range and values";
  for (const EnumText& entry : r.texts) {
    // The null test must come first, because the second half reads the first character.
    if (entry.text == nullptr || *entry.text == '\0') return "an empty value text";
  }
  if (r.set.read == ReadKind::kText && !r.set.accepted.empty() && r.texts.empty()) {
    return "accepted texts but no values listed";
  }
  return {};
}

// An empty accepted list passes here. The comparison runs one way, from listed to accepted, so a
// text the set accepts without listing it is no failure.
std::string ListedTextsAreAccepted(const ParamRow& r) {
  if (r.set.accepted.empty()) return {};
  for (const EnumText& entry : r.texts) {
    if (FindEnumText(r.set.accepted, entry.text) == nullptr) {
      return std::string("lists \"") + entry.text + "\" but the set refuses it";
    }
  }
  return {};
}

// An order of 0 marks a row that has no set part, so there is nothing to check.
std::string SetReadsTheType(const ParamRow& r) {
  if (r.set.order == 0) return {};
  if (r.set.apply == nullptr) return "no action";
  switch (r.type) {
    case ParamType::kInteger:
      if (r.set.read == ReadKind::kInt32 || r.set.read == ReadKind::kInt64) return {};
      // An action takes no value.
      if (r.set.read == ReadKind::kIgnored && r.access == ParamAccess::kWriteOnly) return {};
      return "an integer not read as one";
    case ParamType::kFloat:
      return r.set.read == ReadKind::kFloat ? std::string() : "a float not read as one";
    case ParamType::kString:
      if (r.set.read != ReadKind::kText) return "a text not read as one";
      // A text must also name the tag to be checked, besides being read as text.
      if (r.set.required_tag != STRING_PAR) return "a text read without its tag checked";
      return {};
  }
  // Reached only when the type is none of the three enumerators.
  return "no type";
}

std::string GetAnswersTheType(const ParamRow& r) {
  if (r.get.order == 0) return {};
  if (r.get.read == nullptr) return "no reader";
  // A reader that needs nothing is exempt from the fallback rules below.
  if (r.get.needs == Needs::kNothing) return {};
  // The fallback's tag must follow the row's type; whatever is neither integer nor float is held
  // to the string tag.
  const int32_t expected = r.type == ParamType::kInteger ? LONG_PAR
                           : r.type == ParamType::kFloat ? DOUBLE_PAR
                                                         : STRING_PAR;
  if (r.get.fallback.type != expected) return "a fallback of another type";
  if (expected == STRING_PAR && r.get.fallback.text == nullptr) return "no fallback text";
  return {};
}

// A part exists when its order is non-zero, and the access must agree with the parts present: a
// row with a set and no get can be write-only or host, but not read-write.
std::string AccessMatchesTheParts(const ParamRow& r) {
  const bool set = r.set.order != 0;
  const bool get = r.get.order != 0;
  switch (r.access) {
    case ParamAccess::kReadWrite:
      return set && get ? std::string() : "read-write but not both set and read";
    case ParamAccess::kReadOnly:
      return !set && get ? std::string() : "read-only but not only read";
    case ParamAccess::kWriteOnly:
      if (r.write_only_rank == 0) return "write-only without its place in the write-only list";
      return set && !get ? std::string() : "write-only but not only set";
    case ParamAccess::kHost:
      return set && !get ? std::string() : "a host parameter the get answers";
  }
  return "no access";
}

// A kept value needs a place to be stored and a get that needs nothing.
std::string KeptValueIsOne(const ParamRow& r) {
  if (r.kept.at == KeptAt::kNever) return {};
  if (r.kept.store == nullptr) return "kept with nowhere to keep it";
  if (r.get.order == 0 || r.get.needs != Needs::kNothing) return "kept but not read as kept";
  // Exact comparison as doubles: with a default of 5.0 the row must keep 5.
  if (r.range && static_cast<double>(r.kept.integer) != r.range->initial) {
    return "kept value other than the range's default";
  }
  // The null test guards the lookup, and the kept text must be one of the row's listed texts.
  if (r.type == ParamType::kString &&
      (r.kept.text == nullptr || FindEnumText(r.texts, r.kept.text) == nullptr)) {
    return "kept text not among the values";
  }
  return {};
}

class ParamRows : public testing::TestWithParam<Invariant> {};

TEST_P(ParamRows, HoldsForEveryRow) {
  // EXPECT lets the loop go on after a failure, so one run names all the rows that break the
  // check.
  for (const ParamRow& r : kParamRows) {
    EXPECT_EQ(GetParam().check(r), "") << r.name;
  }
}

// The generator's names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Invariants, ParamRows,
    testing::Values(Invariant{"RangeIsOrdered", RangeIsOrdered},
                    Invariant{"RangeFitsTheType", RangeFitsTheType},
                    Invariant{"ValuesFitTheType", ValuesFitTheType},
                    Invariant{"ListedTextsAreAccepted", ListedTextsAreAccepted},
                    Invariant{"SetReadsTheType", SetReadsTheType},
                    Invariant{"GetAnswersTheType", GetAnswersTheType},
                    Invariant{"AccessMatchesTheParts", AccessMatchesTheParts},
                    Invariant{"KeptValueIsOne", KeptValueIsOne}),
    [](const testing::TestParamInfo<Invariant>& info) { return std::string(info.param.name); });

// Names differ ignoring letter case, as both operations compare them.
TEST(ParamRowNames, DifferIgnoringLetterCase) {
  std::set<std::string> seen;
  for (const ParamRow& r : kParamRows) {
    std::string lower = r.name;
    for (char& c : lower) c = LowerAscii(c);
    // insert reports false for a name already seen: "Gain" and "GAIN" both become "gain", and the
    // second one fails.
    EXPECT_TRUE(seen.insert(lower).second) << r.name;
  }
}

}  // namespace
