#include "tools/ksacq/session/device_records.h"

#include <cstring>

#include "camlib/camera_types.h"
#include "platform/platform.h"
#include "tools/ksacq/session/simulator_link.h"

namespace ksacq {
namespace {

// As many records as the module's own device table holds.
constexpr int kRecordCapacity = 256;

using EnumerateFn = CameraSdkStatus (*)(CameraDeviceInfo* list, int* count);

// A record text fills its field without a terminator when it is 32 bytes long.
std::string Text(const char (&field)[kDeviceTextSize]) {
  return std::string(field, strnlen(field, kDeviceTextSize));
}

}  // namespace

std::optional<std::vector<DeviceRecordTexts>> ReadDeviceRecords(std::string* error) {
  std::string path;
  // Let go of before returning.
  platform::LibraryHandle library = ReferenceCameraLibrary(&path, error);
  if (library == nullptr) return std::nullopt;
  std::optional<std::vector<DeviceRecordTexts>> texts;
  const auto enumerate =
      reinterpret_cast<EnumerateFn>(platform::GetProcAddress(library, "CameraEnumerateDevice"));
  if (enumerate == nullptr) {
    *error = "the camera library " + path + " has no CameraEnumerateDevice";
  } else {
    std::vector<CameraDeviceInfo> records(kRecordCapacity);
    int count = kRecordCapacity;
    const CameraSdkStatus status = enumerate(records.data(), &count);
    if (status != kCameraStatusSuccess) {
      *error = "the camera library's CameraEnumerateDevice answered " + std::to_string(status);
    } else {
      // A count beyond the room given is the library's mistake; what fits is read.
      if (count < 0) count = 0;
      if (count > kRecordCapacity) count = kRecordCapacity;
      texts.emplace();
      for (int i = 0; i < count; ++i) {
        const CameraDeviceInfo& record = records[static_cast<size_t>(i)];
        texts->push_back({Text(record.friendly_name), Text(record.product_name),
                          Text(record.port_type), Text(record.serial_number)});
      }
    }
  }
  platform::FreeLibrary(library);
  return texts;
}

}  // namespace ksacq
