#include "tools/ksacq/host/host_loader.h"

#include <cstdlib>
#include <memory>

#include "platform/environment.h"

namespace ksacq::host {
namespace {

// The stand-in host's own search for interface modules; a real host searches its own folder.
constexpr const char* kInterfacePathVariable = "KESTROLANE_INTERFACE_PATH";

std::unique_ptr<CInterface>& Loaded() {
  static std::unique_ptr<CInterface> loaded;
  return loaded;
}

const char* EditionName(Edition edition) {
  return edition == Edition::kXl ? "the XL edition's" : "the host's";
}

}  // namespace

const CInterface* LoadHost(const HostSearch& search, HostProblem* problem) {
  std::unique_ptr<CInterface>& loaded = Loaded();
  if (loaded) return loaded.get();
  std::string looked;
  const std::optional<HostFiles> files = FindHost(search, &looked);
  if (!files) {
    problem->cause = std::string("no host found: ") + EditionName(search.edition) + " " +
                     CInterfaceLibraryName(search.edition) + " and " +
                     HostLibraryName(search.edition) +
                     " are in none of the places looked:" + looked;
    problem->fix = std::string("install the host (its setup sets ") + kHostRootVariable +
                   "), or give the folder that holds both libraries with --host DIR or " +
                   kHostFolderVariable;
    return nullptr;
  }
  if (files->build_tree) {
    // The build tree's stand-in finds the build's interface modules where the build put them,
    // unless a search path is given.
    const char* given = std::getenv(kInterfacePathVariable);
    const std::string modules = BuildTreeModuleFolder();
    if ((given == nullptr || *given == '\0') && !modules.empty()) {
      platform::SetEnvironmentVariable(kInterfacePathVariable, modules.c_str());
    }
  }
  std::string error;
  loaded = CInterface::Load(*files, &error);
  if (!loaded) {
    problem->cause = error;
    problem->fix = "give --host (or " + std::string(kHostFolderVariable) +
                   ") the folder of a host installed for this machine";
    return nullptr;
  }
  return loaded.get();
}

}  // namespace ksacq::host
