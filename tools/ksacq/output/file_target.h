// Where the bytes of an output file go, so that the file is written whole or not at all.
//
// A new file, or one that replaces a regular file, is written to a temporary file beside the
// name given (created exclusively, never through a link) and renamed over that name once
// complete: the name holds the old file or the new one, never a part. A replaced regular file
// keeps its permissions, and its owner and group where the writer may give them. A device or a
// pipe (`/dev/null`, a FIFO) is written in place; a folder is refused.
//
// Links are never resolved here, only asked of the system. Someone else's link in a shared
// sticky folder (one the system's protected links would not follow) is replaced, never
// followed, so that a planted link cannot redirect the write. Any other link is followed to a
// device or a pipe (`/dev/stdout` into a pipe) and refused otherwise: a link to a file is
// neither followed into another folder nor replaced.
#pragma once

#include <sys/types.h>

#include <string>

namespace ksacq {

// The file calls the writer makes; tests replace them to make each one fail.
struct PngFileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};
// The system's calls.
const PngFileCalls& SystemFileCalls();

// The mark in the name of the writer's temporary files: "<folder>/.<name>.ksacq-<pid>-<n>.tmp".
inline constexpr const char* kTemporaryMark = ".ksacq-";

struct FileTarget {
  std::string name;       // the name given
  bool in_place = false;  // a device or a pipe, written where it is
  std::string temporary;  // otherwise the file written, renamed over `name` by CommitFileTarget
  std::string note;       // what the new file could not keep of the one it replaces
};

// Opens where the bytes for `name` go: a descriptor, or -1 with the reason in *error.
int OpenFileTarget(const std::string& name, const PngFileCalls& calls, FileTarget* target,
                   std::string* error);
// Gives the complete, closed file its name (nothing for a file written in place); false with
// the reason in *error, the temporary file removed.
bool CommitFileTarget(const FileTarget& target, const PngFileCalls& calls, std::string* error);
// Removes the temporary file (never the name itself).
void DiscardFileTarget(const FileTarget& target);

}  // namespace ksacq
