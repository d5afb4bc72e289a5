// The output file through lstat, stat, fchown, fchmod and rename.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace platform {
namespace {
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;
}  // namespace

// No O_TRUNC: a device or pipe has nothing to cut, and a regular file that took the device's
// name meanwhile must not lose its content (it is then replaced as any file is).
const int kOpenInPlaceFlags = O_WRONLY | kOpenFlags;
const int kOpenTemporaryFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags;
const size_t kFileNameLimit = NAME_MAX;

namespace {

std::string FolderOf(const std::string& name) {
  const std::filesystem::path parent = std::filesystem::path(name).parent_path();
  return parent.empty() ? "." : parent.string();
}

// Whether the system's protected links would let this process follow the link: any link
// outside a sticky world-writable folder, and there only the writer's own or the folder owner's.
bool MayFollow(const std::string& name, const struct stat& link) {
  struct stat folder {};
  if (::stat(FolderOf(name).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

std::string OwnerText(uid_t owner, gid_t group) {
  return "user " + std::to_string(owner) + " and group " + std::to_string(group);
}

}  // namespace

ExistingFile LookAtOutputName(const std::string& name) {
  ExistingFile existing;
  struct stat status {};
  if (::lstat(name.c_str(), &status) != 0) return existing;
  if (S_ISLNK(status.st_mode)) {
    if (!MayFollow(name, status)) return existing;
    struct stat linked {};
    if (::stat(name.c_str(), &linked) != 0) {
      existing.kind = ExistingFile::kLinkToNothing;
      return existing;
    }
    if (S_ISREG(linked.st_mode)) {
      existing.kind = ExistingFile::kLinkToFile;
      return existing;
    }
    status = linked;
  }
  if (S_ISDIR(status.st_mode)) {
    existing.kind = ExistingFile::kFolder;
  } else if (S_ISREG(status.st_mode)) {
    existing.kind = ExistingFile::kRegularFile;
    existing.permissions = status.st_mode & 07777;
    existing.owner = status.st_uid;
    existing.group = status.st_gid;
  } else {
    existing.kind = ExistingFile::kInPlace;
  }
  return existing;
}

bool BecameRegularFile(int fd) {
  struct stat opened {};
  return ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
}

std::string KeepOwnerAndPermissions(int fd, const ExistingFile& replaced) {
  std::string lost;
  if (replaced.owner != ::geteuid() || replaced.group != ::getegid()) {
    if (::fchown(fd, replaced.owner, replaced.group) != 0) {
      const std::string cause = std::strerror(errno);
      const bool group_kept = ::fchown(fd, static_cast<uid_t>(-1), replaced.group) == 0;
      const std::string now =
          group_kept ? "keeps the group but is owned by user " + std::to_string(::geteuid())
                     : "is owned by " + OwnerText(::geteuid(), ::getegid());
      lost = "belonged to " + OwnerText(replaced.owner, replaced.group) + "; the new file " + now +
             " (" + cause + ")";
    }
  }
  ::fchmod(fd, replaced.permissions);
  return lost;
}

int RenameOver(const char* from, const char* to) {
  return ::rename(from, to);
}

int BinaryStandardOutput() {
  return STDOUT_FILENO;
}

}  // namespace platform
