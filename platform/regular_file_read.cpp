// The read itself, the same on both systems (the C runtime of Windows has these calls too); the
// open, whose flags differ, is each system's (regular_file_open.cpp).
#include "platform/regular_file_read.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/regular_file_open.h"

namespace platform {
namespace {

constexpr size_t kBlock = 64 * 1024;

// Closes the descriptor on every early return, and also when `step_fails` throws. A negative `fd`
// means there is nothing to close.
struct DescriptorCloser {
  int fd = -1;
  ~DescriptorCloser() {
    if (fd >= 0) close(fd);
  }
};

RegularFileRead Failure(RegularFileRead::Outcome outcome, int error) {
  RegularFileRead failure;
  failure.outcome = outcome;
  failure.error = error;
  return failure;
}

}  // namespace

RegularFileRead ReadRegularFile(const char* path, size_t max_bytes,
                                const FileStepFails& step_fails) {
  auto fails = [&step_fails] { return step_fails && step_fails(); };
  errno = 0;
  const bool open_fails = fails();
  DescriptorCloser file{open_fails ? -1 : OpenForReading(path)};
  if (file.fd < 0) return Failure(RegularFileRead::kOpenFailed, open_fails ? EIO : errno);
  struct stat status {};
  const bool examine_fails = fails();
  if (examine_fails || fstat(file.fd, &status) != 0) {
    return Failure(RegularFileRead::kExamineFailed, examine_fails ? EIO : errno);
  }
  if (!S_ISREG(status.st_mode)) return Failure(RegularFileRead::kNotRegularFile, 0);
  // The cast makes the comparison unsigned; a file of exactly `max_bytes` still passes.
  if (static_cast<unsigned long long>(status.st_size) > max_bytes) {
    return Failure(RegularFileRead::kTooLarge, 0);
  }
  RegularFileRead result;
  result.bytes.reserve(static_cast<size_t>(status.st_size));
  char block[kBlock];
  for (;;) {
    const bool injected = fails();
    const auto got = injected ? -1 : ::read(file.fd, block, sizeof block);
    // An interrupted read is tried again, and the retry asks `step_fails` once more. An injected
    // failure skips this test, since errno may hold an old EINTR.
    if (got < 0 && !injected && errno == EINTR) continue;
    if (got < 0) return Failure(RegularFileRead::kReadFailed, injected ? EIO : errno);
    result.bytes.append(block, static_cast<size_t>(got));
    // A file grown since it was examined counts as what it is now.
    if (result.bytes.size() > max_bytes) return Failure(RegularFileRead::kTooLarge, 0);
    // A block that is not full ends the file. 150000 bytes take reads of 65536, 65536 and 18928;
    // exactly 65536 bytes take a second read, which gets 0.
    if (static_cast<size_t>(got) < sizeof block) break;
  }
  const bool close_fails = fails();
  // The closer gives up the descriptor first, or its destructor would close the same number again.
  const int fd = std::exchange(file.fd, -1);
  // The real close runs even when a failure is injected, so no descriptor leaks.
  if (close(fd) != 0 || close_fails) {
    return Failure(RegularFileRead::kCloseFailed, close_fails ? EIO : errno);
  }
  return result;
}

}  // namespace platform
