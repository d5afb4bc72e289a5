/*
 * Takes the camera library's enumeration, publishes it as the shared device table, and builds the
 * names cameras are picked by. The library fills a record owned by the calling thread first; only
 * the copy into the shared table happens under g_TablesMutex, so a slow enumeration never holds up
 * readers of the table.
 */
#include "acq/device_table.h"

#include <cstring>
#include <string_view>

#include "acq/mutex.h"
#include "acq/text.h"
#include "camlib/camera_table.h"

CameraDeviceInfo g_DeviceTable[kDeviceTableSize];
int32_t giCameraCounts = 0;

void BuildDeviceName(const CameraDeviceInfo& record, char* name, size_t size) {
  if (size == 0) return;
  const std::string_view camera(record.friendly_name,
                                BoundedLength(record.friendly_name, kDeviceTextSize));
  const std::string_view port(record.port_type, BoundedLength(record.port_type, kDeviceTextSize));

  // Starts at the first digit after the last '@' and runs to the end: port "x@eth12" gives "12",
  // so camera "A" becomes "A@ETH12". Without a digit it stays empty and the name ends in "@ETH".
  std::string_view suffix_rest;
  bool network = false;
  if (const size_t at = port.rfind('@'); at != std::string_view::npos) {
    network = true;
    size_t digit = at + 1;
    while (digit < port.size() && (port[digit] < '0' || port[digit] > '9')) ++digit;
    suffix_rest = port.substr(digit);
  }

  size_t used = 0;
  auto append = [&](std::string_view part) {
    // Cannot wrap: size is at least 1 and used never passes size - 1, which keeps a byte for the
    // terminator.
    const size_t room = size - 1 - used;
    const size_t n = part.size() < room ? part.size() : room;
    if (n > 0) std::memcpy(name + used, part.data(), n);
    used += n;
  };
  append(camera);
  if (network) {
    append("@ETH");
    append(suffix_rest);
  }
  name[used] = '\0';
}

const Enumeration& EnumerateDevices() {
  thread_local Enumeration found;
  int count = kDeviceTableSize;
  found.status = g_Camera.CameraEnumerateDevice(found.records, &count);
  // A library that reports more cameras than the table holds has filled only the table.
  found.count = count < kDeviceTableSize ? count : kDeviceTableSize;

  MutexLock tables(g_TablesMutex);
  giCameraCounts = count;
  if (found.status == kCameraStatusSuccess && found.count > 0) {
    std::memcpy(g_DeviceTable, found.records,
                sizeof(CameraDeviceInfo) * static_cast<size_t>(found.count));
  }
  return found;
}
