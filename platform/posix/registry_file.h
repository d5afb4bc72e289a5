// Where the registry file lives, reading it whole, and replacing it in one step.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform::posix {

inline constexpr const char* kRegistryFileVariable = "KESTROLANE_REGISTRY";

// KESTROLANE_REGISTRY, or /etc/kestrolane/registry.reg when it is unset or empty.
std::string RegistryFilePath();
// Whether KESTROLANE_REGISTRY names the file.
bool RegistryFileNamed();

enum class FileState {
  kPresent,
  kMissing,     // No such file (or a directory on the way is missing).
  kUnreadable,  // There, but this process may not read it.
  kUnusable,    // Not a regular file, larger than the registry may be, or failing to read.
};

struct FileContents {
  FileState state = FileState::kMissing;
  std::string problem;  // Why the file is not kPresent, for a message: "no such file".
  std::string bytes;
  mode_t mode = 0;  // Permission bits, owner and group of a present file.
  uid_t owner = 0;
  gid_t group = 0;
};

// Reads at most `max_bytes`; a longer file is kUnusable.
FileContents ReadWholeFile(const std::string& path, size_t max_bytes);

// Puts `bytes` in place of the file at `path` (following a symbolic link to its target) so that
// a reader sees the old file or the new one, never a part: a temporary file in the same
// directory, written, flushed to the disk and renamed over. `existing` gives the permissions and
// owner to keep; a new file gets 0644. A file that this process may not write itself, or whose
// owner and group the copy cannot keep, is not replaced. False, with the original untouched, when
// any step fails.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                           const FileContents& existing);

}  // namespace platform::posix
