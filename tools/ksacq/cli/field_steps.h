// The steps for work in the field: `sim` shapes the simulated cameras' failures, `check` runs
// the conformance checks.
#pragma once

#include <CLI/CLI.hpp>
#include <vector>

#include "tools/ksacq/cli/invocation.h"

namespace ksacq {

void AddFieldSteps(CLI::App& app, std::vector<Step>& steps);

}  // namespace ksacq
