// The output file through the C runtime's stat and the standard library's rename.
#include "platform/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {
constexpr int kOpenFlags = O_BINARY | O_NOINHERIT;
}  // namespace

const int kOpenInPlaceFlags = O_WRONLY | O_TRUNC | kOpenFlags;
const int kOpenTemporaryFlags = O_WRONLY | O_CREAT | O_EXCL | kOpenFlags;
const size_t kFileNameLimit = 255;  // the longest name the Windows file systems take

ExistingFile LookAtOutputName(const std::string& name) {
  ExistingFile existing;
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return existing;
  existing.kind = S_ISDIR(status.st_mode)   ? ExistingFile::kFolder
                  : S_ISREG(status.st_mode) ? ExistingFile::kRegularFile
                                            : ExistingFile::kInPlace;
  return existing;
}

bool BecameRegularFile(int) {
  return false;
}

std::string KeepOwnerAndPermissions(int, const ExistingFile&) {
  return {};
}

int RenameOver(const char* from, const char* to) {
  // The C runtime's rename refuses an existing target; the library's replaces it.
  std::error_code failure;
  std::filesystem::rename(from, to, failure);
  if (!failure) return 0;
  errno = failure.default_error_condition().value();
  return -1;
}

int BinaryStandardOutput() {
  const int fd = _fileno(stdout);
  _setmode(fd, _O_BINARY);
  return fd;
}

}  // namespace platform
