// Runs the check table in order, one line per check (PASS, FAIL with what was observed, SKIP
// with the reason) and a summary; text or one JSON object per check.
#pragma once

#include "tools/ksacq/check/check_context.h"
#include "tools/ksacq/report/reporter.h"

namespace ksacq::check {

struct CheckSummary {
  int passed = 0;
  int failed = 0;
  int skipped = 0;
};

CheckSummary RunChecks(CheckContext& context, const Reporter& reporter);

}  // namespace ksacq::check
