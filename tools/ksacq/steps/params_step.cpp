// params: every parameter of the interface with its type, access, current value, range or
// values and description, as a table (text) or one object holding the list (JSON).
#include <algorithm>

#include "tools/ksacq/cli/value_text.h"
#include "tools/ksacq/report/failure_hints.h"
#include "tools/ksacq/steps/parameter_catalogue.h"
#include "tools/ksacq/steps/steps.h"

namespace ksacq {
namespace {

// Only an answer of exactly four values is given the worded form: 10, 200, 1, 100 becomes "10 ..
// 200 step 1, default 100". With another count the positions have no sure meaning, so the values
// are listed plainly.
std::string RangeText(const std::vector<host::Value>& range) {
  constexpr size_t kRangeCells = 4;  // minimum, maximum, step, default
  if (range.size() != kRangeCells) return DisplayValues(range);
  return DisplayValue(range[0]) + " .. " + DisplayValue(range[1]) + " step " +
         DisplayValue(range[2]) + ", default " + DisplayValue(range[3]);
}

// The range is shown in preference to the value list when an entry has both; "-" means the camera
// gave neither.
std::string AcceptsText(const ParameterEntry& entry) {
  if (!entry.range.empty()) return RangeText(entry.range);
  if (!entry.values.empty()) return DisplayValues(entry.values);
  return "-";
}

// Access is tested first because a write-only entry has no current value either, and would
// otherwise show the status of a read that was not made.
std::string CurrentText(const ParameterEntry& entry) {
  if (entry.access == "write-only") return "-";
  if (!entry.current) return "(status " + std::to_string(entry.current_result.status) + ")";
  return DisplayValues(*entry.current);
}

// Adds at least one blank, so columns do not touch: "abc" at width 5 gets three blanks. The
// comparison also keeps the unsigned subtraction from wrapping for a text longer than the width.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size() + 1, ' ');
}

void PrintTable(const Reporter& reporter, const std::vector<ParameterEntry>& entries) {
  // The header is the first row, so it takes part in the width measurement and is printed by the
  // same loop as the entries.
  std::vector<std::vector<std::string>> rows = {
      {"name", "type", "access", "value", "range or values", "description"}};
  for (const ParameterEntry& entry : entries) {
    rows.push_back({entry.name, entry.type.empty() ? "-" : entry.type, entry.access,
                    CurrentText(entry), AcceptsText(entry), entry.description.value_or("")});
  }
  std::vector<size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line;
    // Stops before the last column: the description needs no padding, as nothing follows it.
    for (size_t c = 0; c + 1 < row.size(); ++c) line += Padded(row[c], widths[c]);
    line += row.back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    reporter.Text(line);
  }
}

}  // namespace

bool RunParams(const ParamsStep&, Session& session) {
  host::Interface* iface = session.Interface();
  host::Instance* camera = session.Camera();
  if (iface == nullptr || camera == nullptr) return false;
  const Reporter& reporter = session.reporter();
  ParameterLists lists;
  host::Result result;
  // The lists come first because the entries need them for the access; without them no table is
  // printed.
  if (!ReadParameterLists(*iface, &lists, &result)) {
    reporter.Failure("params", "reading the parameter lists", result,
                     FixFor(Operation::kInfo, result.status, "parameters"));
    return false;
  }
  std::vector<ParameterEntry> entries;
  for (const std::string& name : lists.all) {
    // Takes three gets for a write-only parameter and four for others. A refused get shows up
    // within its own row and does not stop the loop.
    entries.push_back(DescribeParameter(*camera, name, lists));
  }
  PrintTable(reporter, entries);
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // The JSON is built from the entries already shown, without asking the camera again, so both
  // outputs hold the same readings.
  for (const ParameterEntry& entry : entries) list.push_back(ParameterEntryJson(entry));
  reporter.Json({{"step", "params"}, {"status", H_MSG_OK}, {"parameters", list}});
  return true;
}

}  // namespace ksacq
