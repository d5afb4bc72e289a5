/*
 * Finds the folder holding both host libraries by trying places in a fixed order and stopping at
 * the first complete one. FindHost works out each candidate folder, and Try either fills in the
 * file paths or adds a line to the text that tells the user where ksacq looked. No library is
 * loaded here; the answer is only paths and how they were found. The build tree's places count
 * only when the running program sits in the folder its build wrote it to.
 */
#include "tools/ksacq/host/host_search.h"

#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"
#include "platform/system_conventions.h"

namespace ksacq::host {
namespace {

const char* EditionSuffix(Edition edition) {
  return edition == Edition::kXl ? "xl" : "";
}

std::string LibraryFile(const std::string& base) {
  if (platform::kSystem == platform::System::kWindows) return base + platform::kLibrarySuffix;
  return "lib" + base + platform::kLibrarySuffix;
}

// An unset variable and one set to nothing both come back empty, so callers treat them alike.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The error_code form does not throw: a path that cannot be examined counts as no file.
bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::filesystem::path ProgramFolder() {
  char program[4096];
  // No module names the program itself, on every system.
  const uint32_t length = platform::GetModuleFileName(nullptr, program, sizeof program);
  // A length that reaches the buffer size means the path was cut off; the empty folder then makes
  // RunsFromBuildTree answer no.
  if (length == 0 || length >= sizeof program) return {};
  return std::filesystem::path(std::string(program, length)).parent_path();
}

// Whether this ksacq is the one its build put in the build tree (an installed copy is not).
bool RunsFromBuildTree() {
#if defined(KS_KSACQ_BUILD_PROGRAM_DIR)
  std::error_code error;
  const std::filesystem::path folder = ProgramFolder();
  // Compares the folders themselves, not their spelling, so a symbolic link or a relative part
  // still matches; a folder that no longer exists gives false through error.
  return !folder.empty() && std::filesystem::equivalent(folder, KS_KSACQ_BUILD_PROGRAM_DIR, error);
#else
  return false;
#endif
}

// Tries one folder: the files when both libraries are there, else a line for the message.
std::optional<HostFiles> Try(const std::string& folder, const std::string& place, Edition edition,
                             std::string* looked) {
  // Made absolute: the libraries load by path, never by the system's search.
  std::error_code error;
  std::filesystem::path base = std::filesystem::absolute(folder, error);
  if (error) base = folder;
  HostFiles files;
  files.folder = base.string();
  files.place = place;
  files.host_library = (base / HostLibraryName(edition)).string();
  files.c_library = (base / CInterfaceLibraryName(edition)).string();
  // When both are missing, the message names just the C interface library.
  const bool has_c = IsFile(files.c_library);
  const bool has_host = IsFile(files.host_library);
  if (has_c && has_host) return files;
  *looked += "\n  " + place + ": " + folder + " has no " +
             (has_c ? HostLibraryName(edition) : CInterfaceLibraryName(edition));
  return std::nullopt;
}

}  // namespace

std::string HostLibraryName(Edition edition) {
  return LibraryFile(std::string("halcon") + EditionSuffix(edition));
}

std::string CInterfaceLibraryName(Edition edition) {
  return LibraryFile(std::string("halconc") + EditionSuffix(edition));
}

const char* DefaultHostArch() {
  return platform::kSystem == platform::System::kWindows ? "x64-win64" : "x64-linux";
}

std::optional<HostFiles> FindHost(const HostSearch& search, std::string* looked) {
  looked->clear();
  const Edition edition = search.edition;
  // A folder given on the command line is the user's choice: no other host stands in for it.
  if (!search.given_folder.empty()) return Try(search.given_folder, "--host", edition, looked);
  *looked += "\n  --host: not given";

  if (const std::string folder = Variable(kHostFolderVariable); !folder.empty()) {
    // Unlike --host, a folder without the libraries does not end the search; its line stays in
    // *looked and the next place is tried.
    if (auto files = Try(folder, kHostFolderVariable, edition, looked)) return files;
  } else {
    *looked += std::string("\n  ") + kHostFolderVariable + ": not set";
  }

  if (const std::string root = Variable(kHostRootVariable); !root.empty()) {
    std::string arch = Variable(kHostArchVariable);
    if (arch.empty()) arch = DefaultHostArch();
    const char* bin = platform::kSystem == platform::System::kWindows ? "bin" : "lib";
    // With HALCONROOT=/opt/halcon and no HALCONARCH on Linux this gives /opt/halcon/lib/x64-linux.
    const std::string folder = (std::filesystem::path(root) / bin / arch).string();
    const std::string place = std::string(kHostRootVariable) + " (" + kHostRootVariable + "=" +
                              root + ", " + kHostArchVariable + "=" + arch + ")";
    if (auto files = Try(folder, place, edition, looked)) return files;
  } else {
    *looked += std::string("\n  ") + kHostRootVariable + ": not set (the host's install sets it)";
  }

#if defined(KS_KSACQ_BUILD_HOST_DIR)
  if (RunsFromBuildTree()) {
    if (auto files =
            Try(KS_KSACQ_BUILD_HOST_DIR, "the build tree's stand-in host", edition, looked)) {
      // LoadHost reads this flag to point the host at the build's interface modules.
      files->build_tree = true;
      return files;
    }
  }
#endif
  return std::nullopt;
}

std::string BuildTreeModuleFolder() {
#if defined(KS_KSACQ_BUILD_MODULE_DIR)
  if (RunsFromBuildTree()) return KS_KSACQ_BUILD_MODULE_DIR;
#endif
  return {};
}

}  // namespace ksacq::host
