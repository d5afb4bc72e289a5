// "--device #N": the N-th device name of the camera list, counted from 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ksacq {

// Whether the device text asks for a position in the camera list (it starts with '#').
inline bool IsDevicePosition(const std::string& device) {
  return !device.empty() && device.front() == '#';
}
// The position N of "#N", or nothing when what follows '#' is no whole number of 1 or more.
std::optional<int64_t> DevicePosition(const std::string& device);

}  // namespace ksacq
