// A file created where nothing stands: for a file that records what a process does (a trace),
// which must never write through a link, into a pipe or onto a device that someone else put at
// its name. The new file gets the creator's umask; an existing regular file is replaced only
// when the caller asks for it, and then as a new file (never truncated in place).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

struct NewFile {
  enum Outcome {
    kCreated,         // `file` is open for writing ("wb")
    kExists,          // a regular file stands at the name, and replacing was not asked for
    kLink,            // a link stands at the name: never followed, never replaced
    kNotRegularFile,  // a folder, a pipe, a device
    kFailed,          // the system refused (see `error`)
  };
  Outcome outcome = kFailed;
  int error = 0;  // errno of the call that failed
  std::FILE* file = nullptr;
};

NewFile CreateNewFile(const std::string& path, bool replace_regular_file);

// Moves the file's position to `offset` from its start, past 2 GiB too: 0, or -1 with errno.
int SeekFile(std::FILE* file, uint64_t offset);

}  // namespace platform
