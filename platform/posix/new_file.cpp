// The new file through open(O_CREAT | O_EXCL | O_NOFOLLOW): the system refuses whatever stands
// at the name, a link or a FIFO included, in the same step that creates the file.
#include "platform/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

NewFile WhatStands(const std::string& path) {
  NewFile refused;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    refused.error = errno;
    return refused;
  }
  refused.outcome = S_ISLNK(status.st_mode)   ? NewFile::kLink
                    : S_ISREG(status.st_mode) ? NewFile::kExists
                                              : NewFile::kNotRegularFile;
  return refused;
}

}  // namespace

NewFile CreateNewFile(const std::string& path, bool replace_regular_file) {
  int fd = ::open(path.c_str(), kCreateFlags, 0666);
  if (fd < 0 && errno == EEXIST) {
    NewFile standing = WhatStands(path);
    if (standing.outcome != NewFile::kExists || !replace_regular_file) return standing;
    // Removing the name, not the file behind it: whatever took the name meanwhile (a link)
    // is what goes, and the exclusive create below refuses anything that takes it again.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      standing.outcome = NewFile::kFailed;
      standing.error = errno;
      return standing;
    }
    fd = ::open(path.c_str(), kCreateFlags, 0666);
  }
  NewFile created;
  if (fd < 0) {
    created.error = errno;
    if (errno == ELOOP) created.outcome = NewFile::kLink;
    return created;
  }
  created.file = ::fdopen(fd, "wb");
  if (created.file == nullptr) {
    created.error = errno;
    ::close(fd);
    return created;
  }
  created.outcome = NewFile::kCreated;
  return created;
}

int SeekFile(std::FILE* file, uint64_t offset) {
  return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET);
}

}  // namespace platform
