// The cameras of the last enumeration, shared by open and the camera-list query (under the tables
// lock, acq/tables_lock.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "camlib/camera_types.h"

inline constexpr int32_t kDeviceTableSize = 256;

extern CameraDeviceInfo g_DeviceTable[kDeviceTableSize];
extern int32_t giCameraCounts;

// Largest device name: a 32-byte camera name, "@ETH" and a 32-byte port rest, plus terminator.
inline constexpr size_t kDeviceNameSize = 2 * kDeviceTextSize + 4 + 1;

// The name users pick a camera by: the camera's name, with "@ETH" and the port's digits part for
// a network camera. Reads at most 32 bytes of each record text, terminated or not; the result is
// cut to fit `size` and always terminated.
void BuildDeviceName(const CameraDeviceInfo& record, char* name, size_t size);

// Refills the device table; answers the library's status and sets giCameraCounts.
int32_t EnumerateDevices();
