#include "platform/posix/registry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/posix/rewrite_hook.h"

namespace platform::posix {
namespace {

constexpr const char* kDefaultRegistryPath = "/etc/kestrolane/registry.reg";

constexpr size_t kRewriteChunkBytes = 64 * 1024;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    if (RewriteStepFails(RewriteStep::kWrite)) return false;
    ssize_t written = write(fd, bytes.data(), std::min(bytes.size(), kRewriteChunkBytes));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string ResolvedPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved != nullptr ? std::string(resolved.get()) : path;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The replacement keeps the file's owner and group, or is not made: only a privileged process
// may hand a file to another owner, and a file replaced by someone else's copy through a writable
// directory would change hands.
bool KeepOwner(int fd, const FileContents& existing) {
  return fchown(fd, existing.owner, existing.group) == 0;
}

// Whether this process may write the file itself. A rename needs only the directory's write
// permission, so the file's own is checked by opening it for writing (nothing is written).
bool MayWriteFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Makes the rename itself durable; a failure here leaves a correct file, so it is not reported.
void SyncDirectory(const std::string& directory) {
  if (RewriteStepFails(RewriteStep::kSyncDirectory)) return;
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::string RegistryFilePath() {
  return RegistryFileNamed() ? std::getenv(kRegistryFileVariable) : kDefaultRegistryPath;
}

bool RegistryFileNamed() {
  const char* path = std::getenv(kRegistryFileVariable);
  return path != nullptr && path[0] != '\0';
}

FileContents ReadWholeFile(const std::string& path, size_t max_bytes) {
  FileContents contents;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    bool missing = errno == ENOENT || errno == ENOTDIR;
    bool denied = errno == EACCES || errno == EPERM;
    contents.state = missing  ? FileState::kMissing
                     : denied ? FileState::kUnreadable
                              : FileState::kUnusable;
    contents.problem = missing ? "no such file" : std::strerror(errno);
    return contents;
  }
  contents.state = FileState::kUnusable;
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    contents.problem = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    contents.problem = S_ISDIR(status.st_mode) ? "a directory, not a file" : "not a regular file";
  } else if (static_cast<unsigned long long>(status.st_size) > max_bytes) {
    contents.problem = "larger than " + std::to_string(max_bytes >> 20) + " MiB";
  } else {
    contents.mode = status.st_mode & 07777;
    contents.owner = status.st_uid;
    contents.group = status.st_gid;
    // One byte more than allowed is asked for, so that a file grown since fstat shows as too long.
    std::vector<char> chunk(64 * 1024);
    bool failed = false;
    while (contents.bytes.size() <= max_bytes) {
      ssize_t got = read(fd, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failed = true;
        contents.problem = std::strerror(errno);
      }
      if (got <= 0) break;
      contents.bytes.append(chunk.data(), static_cast<size_t>(got));
    }
    if (!failed && contents.bytes.size() > max_bytes) {
      contents.problem = "larger than " + std::to_string(max_bytes >> 20) + " MiB";
    }
    if (!failed && contents.bytes.size() <= max_bytes) contents.state = FileState::kPresent;
  }
  close(fd);
  if (contents.state != FileState::kPresent) contents.bytes.clear();
  return contents;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                           const FileContents& existing) {
  std::string target = ResolvedPath(path);
  std::string directory = DirectoryOf(target);
  bool is_existing = existing.state == FileState::kPresent;
  // Cannot write the file, cannot create the key.
  if (is_existing && !MayWriteFile(target)) return false;
  std::string temporary = directory + "/." + FileNameOf(target) + ".XXXXXX";
  if (RewriteStepFails(RewriteStep::kCreate)) return false;
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;

  bool written = !is_existing || KeepOwner(fd, existing);
  written = written && fchmod(fd, is_existing ? existing.mode : 0644) == 0;
  written = written && WriteAll(fd, bytes);
  written = written && !RewriteStepFails(RewriteStep::kSync) && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (!written || RewriteStepFails(RewriteStep::kRename) ||
      rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  SyncDirectory(directory);
  return true;
}

}  // namespace platform::posix
