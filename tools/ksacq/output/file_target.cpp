#include "tools/ksacq/output/file_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace ksacq {
namespace {

#if defined(_WIN32)
// Binary mode, or the C runtime turns every 10 into 13 10; not inherited by child processes.
constexpr int kOpenFlags = O_BINARY | O_NOINHERIT;
constexpr int kInPlaceFlags = O_WRONLY | O_TRUNC | kOpenFlags;
constexpr int kTemporaryFlags = O_WRONLY | O_CREAT | O_EXCL | kOpenFlags;
constexpr size_t kNameLimit = 255;  // the longest name the Windows file systems take
#else
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;
// No O_TRUNC: a device or pipe has nothing to cut, and a regular file that took the device's
// name meanwhile must not lose its content (it is then replaced as any file is).
constexpr int kInPlaceFlags = O_WRONLY | kOpenFlags;
constexpr int kTemporaryFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags;
constexpr size_t kNameLimit = NAME_MAX;
#endif
// Names taken by someone else are skipped; this many in a row end the write.
constexpr int kTemporaryAttempts = 16;

// What is at the name given.
struct Existing {
  enum Kind { kNothing, kRegularFile, kInPlace } kind = kNothing;
  struct stat status {};
};

#if !defined(_WIN32)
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
#endif

bool Classify(const std::string& name, Existing* existing, std::string* error) {
  struct stat& status = existing->status;
#if defined(_WIN32)
  if (::stat(name.c_str(), &status) != 0) return true;
#else
  if (::lstat(name.c_str(), &status) != 0) return true;
  if (S_ISLNK(status.st_mode)) {
    // Someone else's link in a shared folder is never followed: it is replaced, as a file
    // planted there would be.
    if (!MayFollow(name, status)) return true;
    // Any other link is followed only to a device or a pipe, written in place. A link to a
    // file is not followed to another folder, nor replaced: it may be the system's own
    // (/dev/stdout into a file) or the user's. What it leads to is asked of the system, never
    // worked out here.
    struct stat linked {};
    if (::stat(name.c_str(), &linked) != 0 || S_ISREG(linked.st_mode)) {
      *error = "cannot write " + name + ": it is a link" +
               (S_ISREG(linked.st_mode) ? " to a file" : " to nothing") +
               ", and files are written through links only to a device or a pipe: give the "
               "file's own name, or remove the link";
      return false;
    }
    status = linked;
  }
#endif
  if (S_ISDIR(status.st_mode)) {
    *error = "cannot write " + name + ": it is a folder";
    return false;
  }
  existing->kind = S_ISREG(status.st_mode) ? Existing::kRegularFile : Existing::kInPlace;
  return true;
}

std::string TemporaryName(const std::string& name) {
  static std::atomic<uint64_t> counter{0};
  // A number no other process can guess, so that a name planted beforehand only costs a retry.
  thread_local std::mt19937_64 random(std::random_device{}() ^ counter.fetch_add(1));
  const std::filesystem::path target(name);
  // The target's name helps a user who finds a file left by a killed run; long names are cut
  // so that the temporary name stays within the system's limit.
  constexpr size_t kNameRoom = kNameLimit - 64;
  std::string file = target.filename().string().substr(0, kNameRoom);
  file = "." + file + kTemporaryMark + std::to_string(::getpid()) + "-" +
         std::to_string(random() >> 16) + ".tmp";
  return (target.parent_path() / file).string();
}

#if !defined(_WIN32)
std::string OwnerText(uid_t owner, gid_t group) {
  return "user " + std::to_string(owner) + " and group " + std::to_string(group);
}

// The new file takes the old one's permissions, and its owner and group where this process may
// give them (a privileged one always may, others may keep a group they belong to).
void KeepAttributes(int fd, const struct stat& old, FileTarget* target) {
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      const std::string cause = std::strerror(errno);
      const bool group_kept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
      const std::string now =
          group_kept ? "keeps the group but is owned by user " + std::to_string(::geteuid())
                     : "is owned by " + OwnerText(::geteuid(), ::getegid());
      target->note = target->name + " belonged to " + OwnerText(old.st_uid, old.st_gid) +
                     "; the new file " + now + " (" + cause + ")";
    }
  }
  ::fchmod(fd, old.st_mode & 07777);
}
#endif

}  // namespace

const PngFileCalls& SystemFileCalls() {
  static const PngFileCalls calls = {
      [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      [](int fd, const void* data, size_t size) {
        return static_cast<ssize_t>(::write(fd, data, size));
      },
      [](int fd) { return ::close(fd); },
      [](const char* from, const char* to) {
#if defined(_WIN32)
        // The C runtime's rename refuses an existing target; the library's replaces it.
        std::error_code failure;
        std::filesystem::rename(from, to, failure);
        if (!failure) return 0;
        errno = failure.default_error_condition().value();
        return -1;
#else
        return ::rename(from, to);
#endif
      },
  };
  return calls;
}

int OpenFileTarget(const std::string& name, const PngFileCalls& calls, FileTarget* target,
                   std::string* error) {
  *target = FileTarget{name, false, {}, {}};
  Existing existing;
  if (!Classify(name, &existing, error)) return -1;
  if (existing.kind == Existing::kInPlace) {
    const int fd = calls.open(name.c_str(), kInPlaceFlags, 0666);
    if (fd < 0) {
      *error = "cannot write " + name + ": " + std::strerror(errno);
      return -1;
    }
#if !defined(_WIN32)
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
      // A regular file took the name after it was looked at: nothing of it is overwritten.
      calls.close(fd);
      *error = "cannot write " + name + ": it became a file while it was being opened; try again";
      return -1;
    }
#endif
    target->in_place = true;
    return fd;
  }
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < kTemporaryAttempts; ++attempt) {
    target->temporary = TemporaryName(name);
    // The mode a new file gets (the process's umask applies); a replaced file's is set below.
    fd = calls.open(target->temporary.c_str(), kTemporaryFlags, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = "cannot write " + name + ": " + std::strerror(errno);
    target->temporary.clear();
    return -1;
  }
#if !defined(_WIN32)
  if (existing.kind == Existing::kRegularFile) KeepAttributes(fd, existing.status, target);
#endif
  return fd;
}

bool CommitFileTarget(const FileTarget& target, const PngFileCalls& calls, std::string* error) {
  if (target.in_place) return true;
  if (calls.rename(target.temporary.c_str(), target.name.c_str()) == 0) return true;
  *error = "cannot write " + target.name + ": " + std::strerror(errno);
  DiscardFileTarget(target);
  return false;
}

void DiscardFileTarget(const FileTarget& target) {
  if (!target.in_place && !target.temporary.empty()) ::unlink(target.temporary.c_str());
}

}  // namespace ksacq
