#include "platform/regular_file_open.h"

#include <fcntl.h>
#include <io.h>

namespace platform {

int OpenForReading(const char* path) {
  // Binary, or the C runtime turns every 13 10 into 10.
  return open(path, O_RDONLY | O_BINARY);
}

}  // namespace platform
