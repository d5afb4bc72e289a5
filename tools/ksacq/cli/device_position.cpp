/*
 * Reads N strictly: the digits must fill the whole rest of the text, so "#3" gives 3, while "#",
 * "#3x", "#+3" and "#0" give nothing.
 */
#include "tools/ksacq/cli/device_position.h"

#include <charconv>

namespace ksacq {

std::optional<int64_t> DevicePosition(const std::string& device) {
  if (!IsDevicePosition(device)) return std::nullopt;
  int64_t position = 0;
  const char* first = device.data() + 1;
  const char* last = device.data() + device.size();
  const auto [end, error] = std::from_chars(first, last, position);
  if (first == last || error != std::errc() || end != last || position < 1) return std::nullopt;
  return position;
}

}  // namespace ksacq
