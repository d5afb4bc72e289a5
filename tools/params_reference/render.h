// The reference as a Markdown document (docs/parameters.md) or a stand-alone HTML page.
#pragma once

#include <string>
#include <vector>

#include "tools/params_reference/reference.h"

namespace ksref {

std::string RenderMarkdown(const std::vector<Table>& tables);
std::string RenderHtml(const std::vector<Table>& tables);

}  // namespace ksref
