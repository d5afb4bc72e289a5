// Cameras from a JSON configuration: the file named by KESTROLANE_SIM_CAMERAS, or a text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/camera/src/camera_model.h"

namespace kssim {

inline constexpr const char* kCamerasEnvironmentVariable = "KESTROLANE_SIM_CAMERAS";

// Parses a configuration text; on failure answers nothing and says why in error (the camera,
// the member and the reason).
std::optional<std::vector<CameraModel>> ParseCameraConfig(const std::string& text,
                                                          std::string& error);

// The cameras to enumerate and how the configuration was read (a kSimConfig status).
struct ConfigLoad {
  std::vector<CameraModel> cameras;
  int status = 0;
};

// The cameras of the file that the environment names, or the built-in two when it names none.
// A file that cannot be read or does not validate gives no camera at all, and standard error
// says which file, which member and why.
ConfigLoad ConfiguredCameras();

// Makes step `step` of the next reading of the camera file fail as the system would (1 opens
// the file, 2 examines it, 3 and on read it in blocks, the last closes it); 0 makes none fail.
// A negative step -n makes step n throw std::bad_alloc instead, as a failed allocation would.
void FailCameraFileStep(int step);

}  // namespace kssim
