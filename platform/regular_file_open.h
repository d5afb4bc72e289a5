// The open of a file for ReadRegularFile, with each system's flags: a descriptor, or -1 with
// errno set.
#pragma once

namespace platform {

int OpenForReading(const char* path);

}  // namespace platform
