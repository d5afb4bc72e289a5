#include "tools/ksacq/output/file_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/output_file.h"

namespace ksacq {
namespace {

// Names taken by someone else are skipped; this many in a row end the write.
constexpr int kTemporaryAttempts = 16;

// What is at the name given, or false with the reason in *error when it is not to be written.
bool Classify(const std::string& name, platform::ExistingFile* existing, std::string* error) {
  *existing = platform::LookAtOutputName(name);
  switch (existing->kind) {
    case platform::ExistingFile::kLinkToFile:
    case platform::ExistingFile::kLinkToNothing:
      *error =
          "cannot write " + name + ": it is a link" +
          (existing->kind == platform::ExistingFile::kLinkToFile ? " to a file" : " to nothing") +
          ", and files are written through links only to a device or a pipe: give the "
          "file's own name, or remove the link";
      return false;
    case platform::ExistingFile::kFolder:
      *error = "cannot write " + name + ": it is a folder";
      return false;
    default:
      return true;
  }
}

std::string TemporaryName(const std::string& name) {
  static std::atomic<uint64_t> counter{0};
  // A number no other process can guess, so that a name planted beforehand only costs a retry.
  thread_local std::mt19937_64 random(std::random_device{}() ^ counter.fetch_add(1));
  const std::filesystem::path target(name);
  // The target's name helps a user who finds a file left by a killed run; long names are cut
  // so that the temporary name stays within the system's limit.
  const size_t kNameRoom = platform::kFileNameLimit - 64;
  std::string file = target.filename().string().substr(0, kNameRoom);
  file = "." + file + kTemporaryMark + std::to_string(::getpid()) + "-" +
         std::to_string(random() >> 16) + ".tmp";
  return (target.parent_path() / file).string();
}

}  // namespace

const PngFileCalls& SystemFileCalls() {
  static const PngFileCalls calls = {
      [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      [](int fd, const void* data, size_t size) {
        return static_cast<ssize_t>(::write(fd, data, size));
      },
      [](int fd) { return ::close(fd); },
      [](const char* from, const char* to) { return platform::RenameOver(from, to); },
  };
  return calls;
}

int OpenFileTarget(const std::string& name, const PngFileCalls& calls, FileTarget* target,
                   std::string* error) {
  *target = FileTarget{name, false, {}, {}};
  platform::ExistingFile existing;
  if (!Classify(name, &existing, error)) return -1;
  if (existing.kind == platform::ExistingFile::kInPlace) {
    const int fd = calls.open(name.c_str(), platform::kOpenInPlaceFlags, 0666);
    if (fd < 0) {
      *error = "cannot write " + name + ": " + std::strerror(errno);
      return -1;
    }
    if (platform::BecameRegularFile(fd)) {
      // A regular file took the name after it was looked at: nothing of it is overwritten.
      calls.close(fd);
      *error = "cannot write " + name + ": it became a file while it was being opened; try again";
      return -1;
    }
    target->in_place = true;
    return fd;
  }
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < kTemporaryAttempts; ++attempt) {
    target->temporary = TemporaryName(name);
    // The mode a new file gets (the process's umask applies); a replaced file's is set below.
    fd = calls.open(target->temporary.c_str(), platform::kOpenTemporaryFlags, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = "cannot write " + name + ": " + std::strerror(errno);
    target->temporary.clear();
    return -1;
  }
  if (existing.kind == platform::ExistingFile::kRegularFile) {
    // The new file takes the old one's permissions, and its owner and group where it may.
    const std::string lost = platform::KeepOwnerAndPermissions(fd, existing);
    if (!lost.empty()) target->note = name + " " + lost;
  }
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
