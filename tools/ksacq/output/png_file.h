// The images of one grab as one PNG file: one gray image as 8- or 16-bit gray, three images
// (red, green, blue planes) as RGB.
//
// A file is written whole or not at all: the PNG goes to a temporary file beside the target and
// is renamed over it once complete, so that the target holds the old file or the new one, never
// a part. A failure removes only that temporary file. A target that exists and is no regular file
// (a device such as /dev/null, a pipe) is written in place and never removed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "sim/host/runtime/operators.h"

namespace ksacq {

// The file calls the writer makes; tests replace them to make each one fail.
struct PngFileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};
// The system's calls.
const PngFileCalls& SystemFileCalls();

// The mark in the name of the writer's temporary files: "<folder>/.<name>.ksacq-<pid>-<n>.tmp".
inline constexpr const char* kTemporaryMark = ".ksacq-";

// Writes the file, creating missing parent folders; false with the reason in *error (images
// this format cannot hold, a folder or file that cannot be written).
bool WritePng(const std::string& path, const std::vector<kshost::Image>& images, std::string* error,
              const PngFileCalls& calls = SystemFileCalls());

}  // namespace ksacq
