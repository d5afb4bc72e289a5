// ks_params_reference: writes the parameter reference from the module's parameter rows, as
// Markdown (docs/parameters.md) or HTML, or checks that a committed copy is current.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/params_reference/reference.h"
#include "tools/params_reference/render.h"

namespace {

// These are the codes of the tool's own outcomes; errors in the arguments leave through
// CLI11_PARSE with the codes of CLI11.
constexpr int kExitOk = 0;
constexpr int kExitStale = 1;
constexpr int kExitIo = 2;

// The first line where two texts differ, from 1.
size_t FirstDifferentLine(const std::string& a, const std::string& b) {
  std::istringstream in_a(a);
  std::istringstream in_b(b);
  std::string line_a;
  std::string line_b;
  for (size_t line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(in_a, line_a));
    const bool more_b = static_cast<bool>(std::getline(in_b, line_b));
    if (!more_a && !more_b) return line;
    // A text that ends early differs at the first line it lacks: "a" against "a\nb" gives 2.
    if (more_a != more_b || line_a != line_b) return line;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Writes the parameter reference of the interface from its parameter rows: every "
      "parameter with its type, access, range or values, default and description, and the "
      "information queries with their answers."};
  bool html = false;
  std::string output;
  std::string check;
  app.add_flag("--html", html, "write an HTML page instead of Markdown");
  app.add_option("-o,--output", output, "write to this file instead of standard output");
  app.add_option("--check", check,
                 "compare with this committed Markdown file; exit 1 when it is not current")
      ->excludes("--html")
      ->excludes("--output");
  // Returns from main by itself for --help and for arguments that do not parse.
  CLI11_PARSE(app, argc, argv);

  const auto tables = ksref::BuildReference();
  // With --check this is Markdown, since that option excludes --html.
  const std::string text = html ? ksref::RenderHtml(tables) : ksref::RenderMarkdown(tables);

  if (!check.empty()) {
    // Binary, so the bytes are compared as they are; on Windows, text mode would hide a difference
    // in line endings.
    std::ifstream in(check, std::ios::binary);
    if (!in) {
      std::cerr << "ks_params_reference: cannot read " << check
                << ": check the path (docs/parameters.md in the source tree)\n";
      return kExitIo;
    }
    std::ostringstream committed;
    committed << in.rdbuf();
    if (committed.str() == text) return kExitOk;
    std::cerr << "ks_params_reference: " << check << " differs from the parameter rows at line "
              << FirstDifferentLine(committed.str(), text)
              << ": regenerate it with `cmake --build --preset debug --target "
                 "params_reference_update` and commit it\n";
    return kExitStale;
  }
  if (output.empty()) {
    std::cout << text;
    // A failed write to standard output gives the exit code for input and output errors, without a
    // message.
    return std::cout.good() ? kExitOk : kExitIo;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the test because buffered text may fail to reach the disk only now. The same
  // test catches a file that could not be opened.
  out.close();
  if (!out) {
    std::cerr << "ks_params_reference: cannot write " << output
              << ": check that its folder exists and is writable\n";
    return kExitIo;
  }
  return kExitOk;
}
