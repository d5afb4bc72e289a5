// The cameras of the last enumeration, which open and the camera-list query publish (under the
// tables lock, acq/locks.h), and each thread's own enumeration, which they answer from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "acq/locks.h"
#include "camlib/camera_types.h"

inline constexpr int32_t kDeviceTableSize = 256;

extern CameraDeviceInfo g_DeviceTable[kDeviceTableSize] KS_GUARDED_BY(g_TablesMutex);
extern int32_t giCameraCounts KS_GUARDED_BY(g_TablesMutex);

// One enumeration: the library's status, and the records it filled (count is at most the table's
// size, and 0 or less when none was found).
struct Enumeration {
  int32_t status;
  int32_t count;
  CameraDeviceInfo records[kDeviceTableSize];
};

// Largest device name: a 32-byte camera name, "@ETH" and a 32-byte port rest, plus terminator.
inline constexpr size_t kDeviceNameSize = 2 * kDeviceTextSize + 4 + 1;

// The name users pick a camera by: the camera's name, with "@ETH" and the port's digits part for
// a network camera. Reads at most 32 bytes of each record text, terminated or not; the result is
// cut to fit `size` and always terminated.
void BuildDeviceName(const CameraDeviceInfo& record, char* name, size_t size);

// Enumerates into the calling thread's own record without any lock held (the library may take
// seconds), then publishes the result as the device table and giCameraCounts. The record stays
// as it is until the same thread enumerates again.
const Enumeration& EnumerateDevices() KS_EXCLUDES(g_TablesMutex);
