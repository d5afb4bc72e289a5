// Reading a regular file whole, up to a size. A device or a FIFO is refused, not read: the one
// would never end, the other never start (the open does not wait for a writer). The checks are
// made on the opened file, so the file read is the file checked.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

struct RegularFileRead {
  enum Outcome {
    kRead,            // `bytes` holds the file
    kOpenFailed,      // (Windows opens no folder as a file: a folder fails here)
    kExamineFailed,   // what was opened could not be examined
    kNotRegularFile,  // a folder, a device, a FIFO
    kTooLarge,        // larger than the limit when examined, or grown beyond it while read
    kReadFailed,
    kCloseFailed,
  };
  Outcome outcome = kRead;
  int error = 0;  // the errno of the call that failed
  std::string bytes;
};

// For tests: asked before each system call of the read (the open, the examination, each read of
// a block of 64 KiB, the close). True makes that call fail with EIO; what it throws leaves the
// read with the file closed.
using FileStepFails = std::function<bool()>;

RegularFileRead ReadRegularFile(const char* path, size_t max_bytes,
                                const FileStepFails& step_fails = {});

}  // namespace platform
