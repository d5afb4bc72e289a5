// --version: ksacq's own version, then the module it would load (found as for the steps, not
// loaded) with the version stamped into that file.
#include "ks_version.h"
#include "tools/ksacq/session/interface_search.h"
#include "tools/ksacq/session/module_version.h"
#include "tools/ksacq/steps/steps.h"

namespace ksacq {

int ReportVersions(const GlobalOptions& global, const Reporter& reporter) {
  reporter.Text(std::string("ksacq ") + KS_VERSION);
  std::string path;
  const kshost::Result found = FindInterfaceFile(global.interface_name, &path);
  if (!found.ok()) {
    reporter.Json({{"ksacq", KS_VERSION}});
    reporter.Failure("version", "finding the interface " + global.interface_name, found,
                     "give the module with --interface PATH, or its folder in "
                     "KESTROLANE_INTERFACE_PATH");
    return 1;
  }
  const std::string version = ModuleFileVersion(path);
  if (version.empty()) {
    reporter.Json({{"ksacq", KS_VERSION}, {"module", path}});
    reporter.Problem("version", "reading the version of " + path, "the file carries no version",
                     "use a module built by this project (1.0.0 or later)");
    return 1;
  }
  const std::string file = path.substr(path.find_last_of("/\\") + 1);
  reporter.Text(file + " " + version + " (" + path + ")");
  reporter.Json({{"ksacq", KS_VERSION}, {"module", path}, {"module_version", version}});
  return 0;
}

}  // namespace ksacq
