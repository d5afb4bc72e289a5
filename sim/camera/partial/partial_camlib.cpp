// A camera library that exports only start-up, enumeration, open and close, with one camera:
// it shows that a library lacking most names still loads and binds.
#include <cstring>

#include "camlib/camera_api.h"

namespace {

constexpr CameraHandle kOnlyHandle = 1;
bool g_open = false;

CameraDeviceInfo OnlyCamera() {
  CameraDeviceInfo record{};
  // Bounded copies: each text is shorter than its 32-byte field.
  std::strncpy(record.product_series, "KS-P", sizeof(record.product_series) - 1);
  std::strncpy(record.product_name, "KS-P640", sizeof(record.product_name) - 1);
  std::strncpy(record.friendly_name, "KS-P640", sizeof(record.friendly_name) - 1);
  std::strncpy(record.port_type, "USB2", sizeof(record.port_type) - 1);
  std::strncpy(record.serial_number, "KSP0001", sizeof(record.serial_number) - 1);
  return record;
}

}  // namespace

CameraSdkStatus CameraSdkInit(int) {
  return 0;
}

CameraSdkStatus CameraEnumerateDevice(CameraDeviceInfo* list, int* count) {
  if (list == nullptr || count == nullptr || *count < 0) return -6;
  if (*count > 0) {
    list[0] = OnlyCamera();
    *count = 1;
  }
  return 0;
}

CameraSdkStatus CameraInit(CameraDeviceInfo* record, int, int, CameraHandle* handle) {
  if (record == nullptr || handle == nullptr) return -6;
  const CameraDeviceInfo only = OnlyCamera();
  if (std::strncmp(record->friendly_name, only.friendly_name, kDeviceTextSize) != 0) return -16;
  if (g_open) return -1;
  g_open = true;
  *handle = kOnlyHandle;
  return 0;
}

CameraSdkStatus CameraUnInit(CameraHandle handle) {
  if (handle != kOnlyHandle || !g_open) return -18;
  g_open = false;
  return 0;
}
