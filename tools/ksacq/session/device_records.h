// The camera library's own device records, as its enumeration fills them. The interface hands
// out the device names alone; `list` shows what else a record holds (the camera's model, its
// port text) from the library that the module loaded, asked directly.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ksacq {

struct DeviceRecordTexts {
  std::string name;    // the camera's name
  std::string model;   // the product name
  std::string port;    // the port text; an '@' marks a network camera
  std::string serial;  // the serial number
};

// The records of one enumeration, in the library's order; nothing, with the reason in *error,
// when the library cannot be reached or its enumeration fails. Call it only once the interface
// is loaded: the camera library is then in the process.
std::optional<std::vector<DeviceRecordTexts>> ReadDeviceRecords(std::string* error);

}  // namespace ksacq
