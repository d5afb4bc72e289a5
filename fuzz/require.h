// The fuzz targets' one way to report a broken rule: a line on standard error, then abort, which
// libFuzzer records as a finding and the corpus replay as a failed test. The message is built
// only when the rule is broken, so checks cost nothing on the fuzzer's hot path.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ksfuzz {

[[noreturn]] inline void Fail(const std::string& rule) {
  std::fprintf(stderr, "broken: %s\n", rule.c_str());
  std::abort();
}

}  // namespace ksfuzz

#define KS_REQUIRE(holds, rule)       \
  do {                                \
    if (!(holds)) ksfuzz::Fail(rule); \
  } while (0)
