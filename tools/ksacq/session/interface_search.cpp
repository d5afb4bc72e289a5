/*
 * Turns an interface name or path into candidate files and picks the first one that exists,
 * loading nothing. A name with a slash or backslash is its own single candidate; a plain name
 * becomes a file name that is tried in each folder from Folders, in that order.
 */
#include "tools/ksacq/session/interface_search.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/system_conventions.h"

namespace ksacq {
namespace {

constexpr const char* kInterfacePathVariable = "KESTROLANE_INTERFACE_PATH";

bool HasFolderSeparator(const std::string& name_or_path) {
  return name_or_path.find_first_of("/\\") != std::string::npos;
}

std::vector<std::string> Folders(const host::CInterface& loaded) {
  std::vector<std::string> folders;
  const char* search_path = std::getenv(kInterfacePathVariable);
  // A variable set to nothing counts as unset, and the host's folder is used.
  if (search_path != nullptr && *search_path != '\0') {
    // A search path that is set is the stand-in's whole search.
    std::string list = search_path;
    // With ':' as separator, "a::b" gives "a" at 0 to 1, skips the empty entry at 2, then gives
    // "b" at 3 to 4; begin becomes 5 and the loop ends.
    for (size_t begin = 0; begin <= list.size();) {
      size_t end = list.find(platform::kPathListSeparator, begin);
      if (end == std::string::npos) end = list.size();
      if (end > begin) folders.push_back(list.substr(begin, end - begin));
      begin = end + 1;
    }
    return folders;
  }
  folders.push_back(loaded.files().folder);
  if (const std::string build = host::BuildTreeModuleFolder(); !build.empty()) {
    folders.push_back(build);
  }
  return folders;
}

}  // namespace

bool FindInterfaceFile(const std::string& name_or_path, const host::CInterface& loaded,
                       host::Edition edition, std::string* path, std::string* tried) {
  std::vector<std::string> candidates;
  if (HasFolderSeparator(name_or_path)) {
    candidates.push_back(name_or_path);
  } else {
    // On Linux the name Kestrolane gives hAcqKestrolane.so, and hAcqKestrolanexl.so for the XL
    // edition.
    const std::string file = "hAcq" + name_or_path + (edition == host::Edition::kXl ? "xl" : "") +
                             platform::kLibrarySuffix;
    for (const std::string& folder : Folders(loaded)) {
      candidates.push_back((std::filesystem::path(folder) / file).string());
    }
  }
  tried->clear();
  for (const std::string& candidate : candidates) {
    std::error_code error;
    // The error code form does not throw, so an unreadable folder is one more miss and the search
    // goes on.
    if (std::filesystem::is_regular_file(candidate, error)) {
      *path = candidate;
      return true;
    }
    *tried += (tried->empty() ? "" : ", ") + candidate;
  }
  return false;
}

}  // namespace ksacq
