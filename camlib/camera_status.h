// The status numbers the camera library answers, with the names tools print beside them.
#pragma once

#include <cstdint>

using CameraSdkStatus = int32_t;

inline constexpr CameraSdkStatus kCameraStatusSuccess = 0;
inline constexpr CameraSdkStatus kCameraStatusFailed =
    -1;  // refused: a second init, a page not made
inline constexpr CameraSdkStatus kCameraStatusNotSupported =
    -3;  // a format, mode or region lacking
// What an entry point the loaded library does not export answers when it is called.
inline constexpr CameraSdkStatus kCameraStatusNotExported = -4;
inline constexpr CameraSdkStatus kCameraStatusBadArgument =
    -6;  // a null pointer, a value out of range
inline constexpr CameraSdkStatus kCameraStatusTimeout = -12;  // no frame within the wait
inline constexpr CameraSdkStatus kCameraStatusNoDevice =
    -16;  // no camera matches the device record
inline constexpr CameraSdkStatus kCameraStatusInvalidHandle =
    -18;  // a handle never given, or released
inline constexpr CameraSdkStatus kCameraStatusDeviceLost = -27;  // the camera is unplugged

struct CameraStatusName {
  CameraSdkStatus status;
  const char* name;
};

inline constexpr CameraStatusName kCameraStatusNames[] = {
    {kCameraStatusSuccess, "success"},
    {kCameraStatusFailed, "failed"},
    {kCameraStatusNotSupported, "not supported"},
    {kCameraStatusNotExported, "not exported"},
    {kCameraStatusBadArgument, "bad argument"},
    {kCameraStatusTimeout, "timeout"},
    {kCameraStatusNoDevice, "no device"},
    {kCameraStatusInvalidHandle, "invalid handle"},
    {kCameraStatusDeviceLost, "device lost"},
};

// The status's name, or null for a number the library is not known to answer.
constexpr const char* CameraStatusText(CameraSdkStatus status) {
  for (const CameraStatusName& entry : kCameraStatusNames) {
    if (entry.status == status) return entry.name;
  }
  return nullptr;
}
