// The new file through the C runtime's exclusive create (_O_CREAT | _O_EXCL): whatever stands
// at the name is refused in the same step that creates the file.
#include "platform/new_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;

}  // namespace

NewFile CreateNewFile(const std::string& path, bool replace_regular_file) {
  int fd = ::_open(path.c_str(), kCreateFlags, _S_IREAD | _S_IWRITE);
  if (fd < 0 && errno == EEXIST) {
    NewFile standing;
    struct _stat64 status {};
    if (::_stat64(path.c_str(), &status) != 0) {
      standing.error = errno;
      return standing;
    }
    standing.outcome =
        (status.st_mode & _S_IFMT) == _S_IFREG ? NewFile::kExists : NewFile::kNotRegularFile;
    if (standing.outcome != NewFile::kExists || !replace_regular_file) return standing;
    if (::_unlink(path.c_str()) != 0 && errno != ENOENT) {
      standing.outcome = NewFile::kFailed;
      standing.error = errno;
      return standing;
    }
    fd = ::_open(path.c_str(), kCreateFlags, _S_IREAD | _S_IWRITE);
  }
  NewFile created;
  if (fd < 0) {
    created.error = errno;
    return created;
  }
  created.file = ::_fdopen(fd, "wb");
  if (created.file == nullptr) {
    created.error = errno;
    ::_close(fd);
    return created;
  }
  created.outcome = NewFile::kCreated;
  return created;
}

int SeekFile(std::FILE* file, uint64_t offset) {
  return ::_fseeki64(file, static_cast<__int64>(offset), SEEK_SET);
}

}  // namespace platform
