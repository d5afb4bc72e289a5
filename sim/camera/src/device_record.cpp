/*
 * Builds the fixed-size record that describes a camera from its model, and compares records either
 * byte for byte or by name and serial number alone.
 */
#include "sim/camera/src/device_record.h"

#include <algorithm>
#include <cstring>

namespace kssim {

void CopyDeviceText(char (&field)[kDeviceTextSize], const std::string& text) {
  // Zeroing the whole field leaves no stale bytes behind a short text, which SameRecord would
  // count as a difference. A text of 40 characters is cut to 32 and has no terminator, so readers
  // must bound their reads as DeviceText does.
  std::memset(field, 0, kDeviceTextSize);
  std::memcpy(field, text.data(), std::min(text.size(), kDeviceTextSize));
}

std::string DeviceText(const char (&field)[kDeviceTextSize]) {
  return std::string(field, strnlen(field, kDeviceTextSize));
}

CameraDeviceInfo MakeDeviceRecord(const CameraModel& model, uint32_t instance) {
  CameraDeviceInfo record{};
  CopyDeviceText(record.product_series, model.series);
  CopyDeviceText(record.product_name, model.model.empty() ? model.name : model.model);
  CopyDeviceText(record.friendly_name, model.name);
  CopyDeviceText(record.link_name, model.name + "#" + model.serial);
  CopyDeviceText(record.driver_version, "1.0.0");
  CopyDeviceText(record.sensor_type, model.color ? "BayerRG" : "Mono");
  CopyDeviceText(record.port_type, model.port);
  CopyDeviceText(record.serial_number, model.serial);
  record.instance = instance;
  return record;
}

bool SameRecord(const CameraDeviceInfo& a, const CameraDeviceInfo& b) {
  return std::memcmp(&a, &b, sizeof(CameraDeviceInfo)) == 0;
}

bool SameNameAndSerial(const CameraDeviceInfo& a, const CameraDeviceInfo& b) {
  return std::strncmp(a.friendly_name, b.friendly_name, kDeviceTextSize) == 0 &&
         std::strncmp(a.serial_number, b.serial_number, kDeviceTextSize) == 0;
}

}  // namespace kssim
