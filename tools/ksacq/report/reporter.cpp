#include "tools/ksacq/report/reporter.h"

#include <cstdio>

namespace ksacq {
void Reporter::Text(const std::string& line) const {
  if (json_) return;
  std::fwrite(line.data(), 1, line.size(), lines_);
  std::fputc('\n', lines_);
  // Each line as it is made, also into a file or a pipe: nothing is lost if the run is killed.
  std::fflush(lines_);
}

void Reporter::Json(const nlohmann::ordered_json& object) const {
  if (!json_) return;
  const std::string line =
      object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::fwrite(line.data(), 1, line.size(), lines_);
  std::fputc('\n', lines_);
  std::fflush(lines_);
}

void Reporter::ErrorLine(const std::string& what, const std::string& cause,
                         const std::string& fix) const {
  std::fflush(lines_);
  std::string line = "ksacq: " + what + " failed: " + cause;
  if (!fix.empty()) line += " \u2014 " + fix;
  std::fprintf(stderr, "%s\n", line.c_str());
}

void Reporter::Failure(const std::string& step, const std::string& what, const host::Result& result,
                       const std::string& fix) const {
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
  std::fprintf(stderr, "ksacq: warning: %s: %s\n", what.c_str(), detail.c_str());
}

}  // namespace ksacq
