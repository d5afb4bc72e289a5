// Registers `trace` and `replay` on the command line.
#pragma once

#include <CLI/CLI.hpp>
#include <vector>

#include "tools/ksacq/cli/invocation.h"

namespace ksacq {

void AddTraceSteps(CLI::App& app, std::vector<Step>& steps);

}  // namespace ksacq
