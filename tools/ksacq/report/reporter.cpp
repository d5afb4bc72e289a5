/*
 * Sends each outcome to the text or the JSON form, whichever mode was chosen. Text and Json each
 * return at once in the other's mode, so callers call both without asking. Failure and Problem
 * build on Json and then ErrorLine, which writes to standard error in both modes.
 */
#include "tools/ksacq/report/reporter.h"

#include <cstdio>

#include "tools/ksacq/report/module_text.h"

namespace ksacq {
namespace {

// Every text of the object in UTF-8 (the module's texts come in its code page).
nlohmann::ordered_json InUtf8(const nlohmann::ordered_json& object) {
  if (object.is_string()) return ForJson(object.get<std::string>());
  if (!object.is_structured()) return object;
  // The copy keeps keys and their order; only the values are replaced, level by level down to the
  // strings.
  nlohmann::ordered_json out = object;
  for (auto& [key, value] : out.items()) value = InUtf8(value);
  return out;
}

}  // namespace

void Reporter::Text(const std::string& text) const {
  if (json_) return;
  const std::string line = ForTerminal(text);
  std::fwrite(line.data(), 1, line.size(), lines_);
  std::fputc('\n', lines_);
  // Each line as it is made, also into a file or a pipe: nothing is lost if the run is killed.
  std::fflush(lines_);
}

void Reporter::Json(const nlohmann::ordered_json& object) const {
  if (!json_) return;
  // Indent -1 keeps the object on one line; the replace handler puts a replacement character where
  // dump would otherwise throw on invalid UTF-8.
  const std::string line =
      InUtf8(object).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::fwrite(line.data(), 1, line.size(), lines_);
  std::fputc('\n', lines_);
  std::fflush(lines_);
}

void Reporter::ErrorLine(const std::string& what, const std::string& cause,
                         const std::string& fix) const {
  // Buffered result lines go out first, so an error follows the results that came before it when
  // both streams share a terminal.
  std::fflush(lines_);
  std::string line = "ksacq: " + what + " failed: " + cause;
  if (!fix.empty()) line += " \u2014 " + fix;
  std::fprintf(stderr, "%s\n", ForTerminal(line).c_str());
}

void Reporter::Failure(const std::string& step, const std::string& what, const host::Result& result,
                       const std::string& fix) const {
  // Status 7 with the message "busy" gives "status 7 (busy)"; without a message, just "status 7".
  const std::string cause = "status " + std::to_string(result.status) +
                            (result.message.empty() ? "" : " (" + result.message + ")");
  Json({{"step", step}, {"status", result.status}, {"error", cause}, {"fix", fix}});
  ErrorLine(what, cause, fix);
}

void Reporter::Problem(const std::string& step, const std::string& what, const std::string& cause,
                       const std::string& fix) const {
  Json({{"step", step}, {"error", cause}, {"fix", fix}});
  ErrorLine(what, cause, fix);
}

}  // namespace ksacq

namespace ksacq {

void Reporter::Warning(const std::string& what, const std::string& detail) const {
  std::fflush(lines_);
  std::fprintf(stderr, "%s\n", ForTerminal("ksacq: warning: " + what + ": " + detail).c_str());
}

}  // namespace ksacq
