// Every parameter of the catalogue read, and each writable one written with the value it read
// and read back.
#include <algorithm>

#include "tools/ksacq/check/checks.h"
#include "tools/ksacq/cli/value_text.h"
#include "tools/ksacq/steps/parameter_catalogue.h"

namespace ksacq::check {
namespace {

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

CheckResult CheckParameters(CheckContext& context) {
  ParameterLists lists;
  host::Result listed;
  // The lists come through the interface alone, so they are fetched before a camera is opened.
  if (!ReadParameterLists(context.iface(), &lists, &listed)) {
    return Fail("parameter lists: " + StatusText(listed));
  }
  std::string problem;
  std::unique_ptr<host::Instance> camera = context.Open(&problem);
  if (!camera) return Fail(problem);
  int read = 0;
  int written = 0;
  // Failures are gathered and the loop goes on, so that one bad parameter does not hide the
  // others.
  std::vector<std::string> failures;
  for (const std::string& name : lists.all) {
    // Write-only names are actions (play, pause, trigger, a settings window): not read, not
    // replayed.
    if (Listed(lists.write_only, name)) continue;
    // A parameter may hold several values; they are read, written and compared as a whole.
    std::vector<host::Value> values;
    if (const auto r = camera->GetParam(name, &values); !r.ok()) {
      failures.push_back(name + ": read " + StatusText(r));
      continue;
    }
    ++read;
    // Placed after the count, so a read-only parameter adds to `read` but never to `written`.
    if (Listed(lists.read_only, name)) continue;
    // Writing back just what was read exercises the write path while asking for no new setting.
    if (const auto r = camera->SetParam(name, values); !r.ok()) {
      failures.push_back(name + ": write " + DisplayValues(values) + " " + StatusText(r));
      continue;
    }
    std::vector<host::Value> again;
    if (const auto r = camera->GetParam(name, &again); !r.ok()) {
      failures.push_back(name + ": read back " + StatusText(r));
      continue;
    }
    // The match is exact, without tolerance, for floating-point values too.
    if (again != values) {
      failures.push_back(name + ": wrote " + DisplayValues(values) + ", read back " +
                         DisplayValues(again));
      continue;
    }
    ++written;
  }
  // The total includes names that are skipped on purpose: of 40 names, 5 write-only and 10
  // read-only, a full pass reads "35 read, 25 written back of 40".
  const std::string seen = std::to_string(read) + " read, " + std::to_string(written) +
                           " written back of " + std::to_string(lists.all.size());
  if (failures.empty()) return Pass(seen);
  std::string detail = seen;
  for (const std::string& failure : failures) detail += "; " + failure;
  return Fail(detail);
}

}  // namespace ksacq::check
