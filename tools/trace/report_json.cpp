/*
 * Carries a replay report as JSON and prints it for people. ReportJson and ParseReportJson share
 * their key names, so a key changed in one must change in the other. ReportText works from the
 * struct alone and serves a fresh report as well as a parsed one.
 */
#include "tools/trace/report_json.h"

#include <nlohmann/json.hpp>

namespace kstrace {

std::string ReportJson(const ReplayReport& r) {
  nlohmann::json divergences = nlohmann::json::array();
  for (const Divergence& d : r.divergences) {
    divergences.push_back({{"call", d.call},
                           {"thread", d.thread},
                           {"expected_call", d.expected},
                           {"expected", d.expected_text},
                           {"actual", d.actual_text},
                           {"what", d.what}});
  }
  const nlohmann::json json = {{"calls", r.calls},
                               {"matched", r.matched},
                               {"recorded", r.recorded},
                               {"unmade", r.unmade},
                               {"first_unmade", r.first_unmade},
                               {"stopped", r.stopped},
                               {"truncated", r.truncated},
                               {"trace_tail", r.trace_tail},
                               {"divergence_count", r.divergence_count},
                               {"divergences", divergences}};
  // Texts of a hostile trace may hold any bytes: they are replaced, never refused.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool ParseReportJson(const std::string& text, ReplayReport* r) {
  // With exceptions turned off, broken text gives a discarded value. That is no object, so it
  // fails the next test together with valid JSON of another kind, such as an array.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return false;
  // A missing key or a value of the wrong type throws, and both end in the catch below. The fields
  // read up to that point stay changed in the caller's report.
  try {
    r->calls = json.at("calls");
    r->matched = json.at("matched");
    r->recorded = json.at("recorded");
    r->unmade = json.at("unmade");
    r->first_unmade = json.at("first_unmade");
    r->stopped = json.at("stopped");
    r->truncated = json.at("truncated");
    r->trace_tail = json.at("trace_tail");
    r->divergence_count = json.at("divergence_count");
    // Clears what a reused report held before the parsed entries are added.
    r->divergences.clear();
    for (const nlohmann::json& d : json.at("divergences")) {
      // The values fill Divergence by position: their order must follow its fields, where the
      // recorded call's number and text come before the text of the actual call.
      r->divergences.push_back({d.at("call"), d.at("thread"), d.at("expected_call"),
                                d.at("expected"), d.at("actual"), d.at("what")});
    }
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  return true;
}

std::string ReportText(const ReplayReport& r) {
  std::string text = "replay: " + std::to_string(r.calls) + " calls made, " +
                     std::to_string(r.matched) + " matched the trace's " +
                     std::to_string(r.recorded) + " recorded calls";
  if (r.truncated) text += " (the trace is cut off: " + r.trace_tail + ")";
  text += "\n";
  // An identical run ends after two lines; the counts of divergences and unmade calls are left
  // out.
  if (Identical(r)) return text + "replay: identical to the recording\n";
  // The total may exceed the entries listed below, because the replayer keeps at most
  // kKeptDivergences of them.
  text += "replay: " + std::to_string(r.divergence_count) + " divergence" +
          (r.divergence_count == 1 ? "" : "s") + (r.stopped ? "; stopped at the first" : "") + "\n";
  for (const Divergence& d : r.divergences) {
    text += "divergence at call " + std::to_string(d.call) + " (thread " +
            std::to_string(d.thread) + "): " + d.what + "\n";
    text += "  recorded: ";
    // Recorded calls are numbered from 1, so 0 is free to mean that no recorded call stood against
    // this one.
    if (d.expected != 0) {
      text += '#';
      text += std::to_string(d.expected);
      text += ' ';
      text += d.expected_text;
    } else {
      text += "(none)";
    }
    text += '\n';
    text += "  this run: " + d.actual_text + "\n";
  }
  // After a stop every later call is unmade: only a run that went on or ended early says so.
  if (r.unmade != 0 && !r.stopped) {
    // One call left over reads "1 recorded call never made", followed by the text of the first,
    // which already carries its number and thread.
    text += "replay: " + std::to_string(r.unmade) + " recorded call" + (r.unmade == 1 ? "" : "s") +
            " never made, the first " + r.first_unmade + "\n";
  }
  return text;
}

}  // namespace kstrace
