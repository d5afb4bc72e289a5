#include "tools/params_reference/render.h"

namespace ksref {
namespace {

constexpr const char* kTitle = "hAcqKestrolane parameter reference";
constexpr const char* kGenerated =
    "Generated from the parameter rows (acq/params/rows_*.h) by ks_params_reference; do not edit. "
    "To regenerate: `cmake --build --preset debug --target params_reference_update`.";

// Markdown cells: a bar would end the cell.
std::string MarkdownCell(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
  return out;
}

std::string MarkdownRow(const std::vector<std::string>& cells) {
  std::string line = "|";
  for (const std::string& cell : cells) {
    line += ' ';
    line += MarkdownCell(cell);
    line += " |";
  }
  return line + "\n";
}

// HTML text; backquoted names become code.
std::string HtmlText(const std::string& text) {
  std::string out;
  bool code = false;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '`':
        out += code ? "</code>" : "<code>";
        code = !code;
        break;
      default:
        out += c;
    }
  }
  if (code) out += "</code>";
  return out;
}

}  // namespace

std::string RenderMarkdown(const std::vector<Table>& tables) {
  std::string out = std::string("# ") + kTitle + "\n\n" + kGenerated + "\n";
  for (const Table& table : tables) {
    out += "\n## " + table.title + "\n\n" + table.introduction + "\n\n";
    out += MarkdownRow(table.header);
    out += MarkdownRow(std::vector<std::string>(table.header.size(), "---"));
    for (const auto& row : table.rows) out += MarkdownRow(row);
  }
  return out;
}

std::string RenderHtml(const std::vector<Table>& tables) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
      HtmlText(kTitle) +
      "</title>\n<style>\nbody { font-family: sans-serif; margin: 2em; }\n"
      "table { border-collapse: collapse; }\nth, td { border: 1px solid #999; padding: 0.2em "
      "0.5em; text-align: left; vertical-align: top; }\nth { background: #eee; }\n</style>\n"
      "</head>\n<body>\n<h1>" +
      HtmlText(kTitle) + "</h1>\n<p>" + HtmlText(kGenerated) + "</p>\n";
  for (const Table& table : tables) {
    out += "<h2>" + HtmlText(table.title) + "</h2>\n<p>" + HtmlText(table.introduction) +
           "</p>\n<table>\n<tr>";
    for (const std::string& cell : table.header) out += "<th>" + HtmlText(cell) + "</th>";
    out += "</tr>\n";
    for (const auto& row : table.rows) {
      out += "<tr>";
      for (const std::string& cell : row) out += "<td>" + HtmlText(cell) + "</td>";
      out += "</tr>\n";
    }
    out += "</table>\n";
  }
  return out + "</body>\n</html>\n";
}

}  // namespace ksref
