/*
 * Turns an interface name or path into the file of an existing module and, on request, loads that
 * file. The runtime's own candidates head the list; candidates in the folders around the running
 * program follow only for a bare name, and only while the search-path variable is unset or empty.
 * The first candidate that exists wins. When none does, the same list in the same order becomes
 * the error text.
 */
#include "tools/ksacq/session/interface_search.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/platform.h"

namespace ksacq {
namespace {

// How far above the program's folder the module may sit: the build tree puts ksacq two folders
// below the module (sim/host/), an install puts it in bin/ beside lib/.
constexpr int kParentLevels = 2;

std::filesystem::path ProgramFolder() {
  char program[4096];
  // No module names the program itself, on every system.
  const uint32_t length = platform::GetModuleFileName(nullptr, program, sizeof program);
  // A length that reaches the buffer's size is taken as a path that did not fit. The empty result
  // leaves the caller without fallback folders.
  if (length == 0 || length >= sizeof program) return {};
  return std::filesystem::path(std::string(program, length)).parent_path();
}

bool HasFolderSeparator(const std::string& name_or_path) {
  return name_or_path.find_first_of("/\\") != std::string::npos;
}

void AddOnce(std::vector<std::string>* folders, const std::string& folder) {
  if (folder.empty()) return;
  for (const std::string& each : *folders) {
    if (each == folder) return;
  }
  folders->push_back(folder);
}

// The folders tried after the runtime's own search, in order.
std::vector<std::string> FallbackInterfaceFolders() {
  std::vector<std::string> folders;
  std::filesystem::path folder = ProgramFolder();
  if (folder.empty()) return folders;
  AddOnce(&folders, folder.string());
  AddOnce(&folders, (folder.parent_path() / "lib").string());
  // From a program in /w/a/b/c the list becomes /w/a/b/c, /w/a/b/lib, /w/a/b, /w/a. At the root,
  // parent_path gives the root again, and AddOnce drops the repeat.
  for (int level = 0; level < kParentLevels && folder.has_parent_path(); ++level) {
    folder = folder.parent_path();
    AddOnce(&folders, folder.string());
  }
  return folders;
}

}  // namespace

kshost::Result FindInterfaceFile(const std::string& name_or_path, std::string* path) {
  std::vector<std::string> tried = kshost::InterfaceCandidates(name_or_path);
  const char* search_path = std::getenv(kshost::kInterfacePathVariable);
  const bool searched_given_folders = search_path != nullptr && *search_path != '\0';
  if (!HasFolderSeparator(name_or_path) && !searched_given_folders) {
    for (const std::string& folder : FallbackInterfaceFolders()) {
      for (const std::string& candidate : kshost::InterfaceCandidates(name_or_path, folder)) {
        AddOnce(&tried, candidate);
      }
    }
  }
  for (const std::string& candidate : tried) {
    // With an error_code, exists does not throw for a folder that cannot be read; the candidate
    // counts as absent.
    std::error_code error;
    if (std::filesystem::exists(candidate, error)) {
      *path = candidate;
      return {};
    }
  }
  std::string list;
  for (const std::string& candidate : tried) list += (list.empty() ? "" : ", ") + candidate;
  return kshost::Result{kshost::kHostInterfaceNotFound,
                        "interface " + name_or_path + " not found: tried " + list};
}

kshost::Result FindAndLoadInterface(const std::string& name_or_path,
                                    std::unique_ptr<kshost::Interface>* loaded) {
  std::string path;
  const kshost::Result found = FindInterfaceFile(name_or_path, &path);
  if (!found.ok()) return found;
  return kshost::LoadInterface(path, loaded);
}

}  // namespace ksacq
