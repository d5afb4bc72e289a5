// --version: ksacq's own version, the host it loads (its C interface library and its folder),
// then the module that host would load (found as the host finds it, not loaded) with the version
// stamped into that file.
#include <filesystem>

#include "ks_version.h"
#include "tools/ksacq/host/host_loader.h"
#include "tools/ksacq/session/interface_search.h"
#include "tools/ksacq/session/module_version.h"
#include "tools/ksacq/steps/steps.h"

namespace ksacq {
namespace {

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

// Each stage adds its keys to `json` before the next one can fail, and a failure prints what is
// known so far ahead of the problem. When the module isn't found, for example, the line still
// holds ksacq, host_library and host_folder. The result is 0 only when all three versions could be
// told, else 1.
int ReportVersions(const GlobalOptions& global, const Reporter& reporter) {
  reporter.Text(std::string("ksacq ") + KS_VERSION);
  nlohmann::ordered_json json = {{"ksacq", KS_VERSION}};
  const host::HostSearch search = HostSearchOf(global);
  host::HostProblem problem;
  const host::CInterface* loaded = host::LoadHost(search, &problem);
  if (loaded == nullptr) {
    reporter.Json(json);
    reporter.Problem("version", "finding the host", problem.cause, problem.fix);
    return 1;
  }
  const host::HostFiles& files = loaded->files();
  // The text line shortens both libraries to their file names because the folder follows them; the
  // JSON keeps the C library as the host gave it.
  reporter.Text("host: " + FileName(files.c_library) + " (with " + FileName(files.host_library) +
                ") in " + files.folder + ", found by " + files.place);
  json["host_library"] = files.c_library;
  json["host_folder"] = files.folder;
  std::string path;
  std::string tried;
  // The search takes the loaded host and the same edition that found it, so the host has to be
  // loaded first. `tried` is kept for the failure message.
  if (!FindInterfaceFile(global.interface_name, *loaded, search.edition, &path, &tried)) {
    reporter.Json(json);
    reporter.Problem("version", "finding the interface " + global.interface_name,
                     "not found: tried " + tried,
                     "give the module with --interface PATH, or its folder in "
                     "KESTROLANE_INTERFACE_PATH");
    return 1;
  }
  json["module"] = path;
  // An empty string means that the file carries no version. The module's path is already in `json`
  // by then, so the failure still names the file.
  const std::string version = ModuleFileVersion(path);
  if (version.empty()) {
    reporter.Json(json);
    reporter.Problem("version", "reading the version of " + path, "the file carries no version",
                     "use a module built by this project (1.0.0 or later)");
    return 1;
  }
  reporter.Text(FileName(path) + " " + version + " (" + path + ")");
  json["module_version"] = version;
  reporter.Json(json);
  return 0;
}

}  // namespace ksacq
