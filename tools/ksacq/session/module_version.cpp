/*
 * Finds a module's version by reading the whole file as bytes and scanning for its stem, the word
 * "version" and a zero-terminated run of digits and dots.
 */
#include "tools/ksacq/session/module_version.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ksacq {

std::string ModuleFileVersion(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  const std::string contents((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  const std::string marker = std::filesystem::path(path).stem().string() + " version ";
  // The stamp ends at its terminating zero; a version is digits and dots.
  for (size_t at = contents.find(marker); at != std::string::npos;
       at = contents.find(marker, at + 1)) {
    const size_t begin = at + marker.size();
    size_t end = begin;
    while (end < contents.size() &&
           (std::isdigit(static_cast<unsigned char>(contents[end])) || contents[end] == '.')) {
      ++end;
    }
    // A match without digits, or ended by another byte than zero, is passed over, and the scan
    // resumes one byte later.
    if (end > begin && end < contents.size() && contents[end] == '\0') {
      return contents.substr(begin, end - begin);
    }
  }
  return {};
}

}  // namespace ksacq
