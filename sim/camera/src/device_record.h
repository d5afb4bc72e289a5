// Device records: how enumeration describes a camera, and how CameraInit recognises one.
#pragma once

#include <string>

#include "camlib/camera_types.h"
#include "sim/camera/src/camera_model.h"

namespace kssim {

// Bounded copy into a 32-byte record text: a text of 32 bytes fills it without a terminator.
void CopyDeviceText(char (&field)[kDeviceTextSize], const std::string& text);
// A record text as a string, never reading past the field.
std::string DeviceText(const char (&field)[kDeviceTextSize]);

CameraDeviceInfo MakeDeviceRecord(const CameraModel& model, uint32_t instance);

// The same 260 bytes.
bool SameRecord(const CameraDeviceInfo& a, const CameraDeviceInfo& b);
// The same name and serial number, as the texts stand within their fields.
bool SameNameAndSerial(const CameraDeviceInfo& a, const CameraDeviceInfo& b);

}  // namespace kssim
