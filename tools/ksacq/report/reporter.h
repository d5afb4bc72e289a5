// Where ksacq's answers go: result lines (text) or one JSON object per line on standard output
// (on standard error when frames go to standard output), failures with their cause and fix on
// standard error.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/ksacq/host/operators.h"

namespace ksacq {

class Reporter {
 public:
  explicit Reporter(bool json, bool lines_to_stderr = false)
      : json_(json), lines_(lines_to_stderr ? stderr : stdout) {}

  bool json() const { return json_; }

  // A result line, in text mode only.
  void Text(const std::string& line) const;
  // One JSON object on one line, in JSON mode only. Texts that are no UTF-8 (messages in a
  // Chinese code page) show replacement characters.
  void Json(const nlohmann::ordered_json& object) const;

  // "ksacq: <what> failed: status <n> (<the host's text>) — <fix>" on standard error;
  // in JSON mode also {"step", "status", "error", "fix"} on standard output.
  void Failure(const std::string& step, const std::string& what, const host::Result& result,
               const std::string& fix) const;
  // The same for a failure that has no status: "ksacq: <what> failed: <cause> — <fix>".
  void Problem(const std::string& step, const std::string& what, const std::string& cause,
               const std::string& fix) const;
  // "ksacq: warning: <what>: <detail>" on standard error, in both modes; nothing failed.
  void Warning(const std::string& what, const std::string& detail) const;

 private:
  void ErrorLine(const std::string& what, const std::string& cause, const std::string& fix) const;

  bool json_;
  std::FILE* lines_;  // where Text and Json go
};

}  // namespace ksacq
