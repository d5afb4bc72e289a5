// The view step on the command line.
#pragma once

#include <CLI/CLI.hpp>
#include <vector>

#include "tools/ksacq/cli/invocation.h"

namespace ksacq {

void AddViewStep(CLI::App& app, std::vector<Step>& steps);

}  // namespace ksacq
