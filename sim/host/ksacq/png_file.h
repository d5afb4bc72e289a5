// The images of one grab as one PNG file: one gray image as 8- or 16-bit gray, three images
// (red, green, blue planes) as RGB.
#pragma once

#include <string>
#include <vector>

#include "sim/host/runtime/operators.h"

namespace ksacq {

// Writes the file, creating missing parent folders; false with the reason in *error (images
// this format cannot hold, a folder or file that cannot be written).
bool WritePng(const std::string& path, const std::vector<kshost::Image>& images,
              std::string* error);

}  // namespace ksacq
