// The replay's report as JSON (between the trace library and ksacq) and as text for a person.
#pragma once

#include <string>

#include "tools/trace/replayer.h"

namespace kstrace {

std::string ReportJson(const ReplayReport& report);
// False when the text is no report.
bool ParseReportJson(const std::string& json, ReplayReport* report);
// Lines: the counts, then each divergence with both calls.
std::string ReportText(const ReplayReport& report);
// Whether the run did what the recording did: no divergence and no recorded call left unmade.
inline bool Identical(const ReplayReport& report) {
  return report.divergence_count == 0 && report.unmade == 0;
}

}  // namespace kstrace
