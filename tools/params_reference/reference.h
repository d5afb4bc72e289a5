// The parameter reference as tables of text: every parameter from the module's rows, and every
// information query with its answer as the module gives it. Rendered as Markdown or HTML.
#pragma once

#include <string>
#include <vector>

namespace ksref {

struct Table {
  std::string title;
  std::string introduction;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

// The interface's own parameters, the host parameters it accepts, and the information queries.
std::vector<Table> BuildReference();

}  // namespace ksref
