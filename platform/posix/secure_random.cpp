// getrandom(2), which blocks only until the kernel's pool is first seeded; /dev/urandom where the
// call is missing (an older kernel answers ENOSYS). Made as a system call, not through the C
// library's wrapper, which C libraries older than the shipped files' floor lack.
#include "platform/secure_random.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

bool ReadUrandom(unsigned char* bytes, size_t size) {
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, bytes + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  return done == size;
}

}  // namespace

bool SecureRandomBytes(void* bytes, size_t size) {
  auto* out = static_cast<unsigned char*>(bytes);
  size_t done = 0;
  while (done < size) {
    const long got = syscall(SYS_getrandom, out + done, size - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == ENOSYS) return ReadUrandom(out + done, size - done);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace platform
