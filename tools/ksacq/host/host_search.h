// Finding the host ksacq drives: the folder that holds the C interface library and the host
// library of the edition asked. Searched, in order: the folder given with --host (then the only
// place), KESTROLANE_HOST, the host's own install ($HALCONROOT/lib/$HALCONARCH; on Windows
// %HALCONROOT%\bin\%HALCONARCH%), and, for a ksacq that runs from its build tree, the stand-in
// host built beside it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ksacq::host {

enum class Edition { kStandard, kXl };

// The environment variable naming the host's folder, before the host's own install.
inline constexpr const char* kHostFolderVariable = "KESTROLANE_HOST";
inline constexpr const char* kHostRootVariable = "HALCONROOT";
inline constexpr const char* kHostArchVariable = "HALCONARCH";

struct HostFiles {
  std::string folder;
  std::string host_library;  // the host library's path: libhalcon.so, halconxl.dll, ...
  std::string c_library;     // the C interface library's path: libhalconc.so, halconcxl.dll, ...
  std::string place;         // how the folder was found: "--host", "KESTROLANE_HOST", ...
  bool build_tree = false;   // the stand-in of ksacq's own build tree
};

struct HostSearch {
  std::string given_folder;  // --host; empty when not given
  Edition edition = Edition::kStandard;
};

// The file names of an edition's libraries on this system.
std::string HostLibraryName(Edition edition);
std::string CInterfaceLibraryName(Edition edition);
// The architecture folder the host uses without HALCONARCH: x64-linux, x64-win64.
const char* DefaultHostArch();

// The host's files, or nothing with *looked naming every place tried (and why a place was not
// tried: a variable not set), HALCONROOT among them.
std::optional<HostFiles> FindHost(const HostSearch& search, std::string* looked);

// The interface module files of the build tree beside ksacq, when ksacq runs from it: the
// folder that holds them, or empty.
std::string BuildTreeModuleFolder();

}  // namespace ksacq::host
