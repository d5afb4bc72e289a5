// The images of one grab as one PNG file: one gray image as 8- or 16-bit gray, three images
// (red, green, blue planes) as RGB. The file is written whole or not at all, as file_target.h
// describes; a failure removes only the writer's temporary file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/ksacq/host/operators.h"
#include "tools/ksacq/output/file_target.h"

namespace ksacq {

// Frames are written as fast as they come: light compression keeps up with the camera. Every
// row is written with the "up" filter.
inline constexpr int kPngCompressionLevel = 1;

struct PngWriteResult {
  bool ok = false;
  bool withheld = false;       // complete, but `may_replace` said no: nothing changed
  std::string error;           // why not, when !ok
  std::string note;            // worth saying although the file was written (an owner not kept)
  bool out_of_memory = false;  // the encoder's memory could not be allocated
};

// Writes the file, creating missing parent folders. `may_replace`, when given, is asked once
// the file is complete, before it takes its name (not for a device written in place); false
// withholds it. Fails for images this format cannot hold, a folder or file that cannot be
// written.
PngWriteResult WritePngFile(const std::string& path, const std::vector<host::Image>& images,
                            const PngFileCalls& calls = SystemFileCalls(),
                            const std::function<bool()>& may_replace = {});

// The same, with the reason of a failure in *error.
bool WritePng(const std::string& path, const std::vector<host::Image>& images, std::string* error,
              const PngFileCalls& calls = SystemFileCalls());

// How a frame goes into a stream: a PNG file's bytes, or its samples alone (raw) as the PNG
// holds them: row after row, colour samples interleaved red, green, blue, 16-bit samples
// big-endian.
enum class FrameForm { kPng, kRaw };

// Writes one frame to an open descriptor (standard output), in the stream after the frame
// before it; false with the reason in *error (a reader that went away, say).
bool WriteFrameTo(int fd, const std::vector<host::Image>& images, FrameForm form,
                  std::string* error, const PngFileCalls& calls = SystemFileCalls());

}  // namespace ksacq
