#include "platform/regular_file_open.h"

#include <fcntl.h>

namespace platform {

int OpenForReading(const char* path) {
  // Not blocking: a FIFO opens at once and is then refused as no regular file.
  return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

}  // namespace platform
