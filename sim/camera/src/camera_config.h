// Cameras from a JSON configuration: the file named by KESTROLANE_SIM_CAMERAS, or a text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/camera/src/camera_model.h"

namespace kssim {

inline constexpr const char* kCamerasEnvironmentVariable = "KESTROLANE_SIM_CAMERAS";

// Parses a configuration text; on failure answers nothing and says why in error.
std::optional<std::vector<CameraModel>> ParseCameraConfig(const std::string& text,
                                                          std::string& error);

// The cameras of the file that the environment names, or the built-in two. A file that cannot
// be read or parsed is reported on standard error and the built-in cameras stand in.
std::vector<CameraModel> ConfiguredCameras();

}  // namespace kssim
