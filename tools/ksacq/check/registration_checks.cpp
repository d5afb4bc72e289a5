// The module's registration and the camera list.
#include <algorithm>
#include <cctype>

#include "tools/ksacq/check/checks.h"
#include "tools/ksacq/cli/device_position.h"

namespace ksacq::check {

// Needs no camera, so the runner lets it run whatever the camera list says.
CheckResult CheckRegisters(CheckContext& context) {
  // Loading the interface answered FGInit's 2 already; the record says what it registered.
  if (!host::HasInterfaceRecord(context.iface())) {
    // A missing record is a skip, because it says something about the host and nothing about the
    // module.
    return Skip("the host hands out no interface record (it has no " +
                std::string(host::kInterfaceRecordName) +
                ": a real host); the interface loaded, as the camera list shows");
  }
  auto read = std::make_unique<FGClass>();
  std::string path;
  if (const host::Result result = host::ReadInterfaceRecord(context.iface(), read.get(), &path);
      !result.ok()) {
    return Fail("interface record: " + StatusText(result));
  }
  const FGClass& record = *read;
  // Only the entries listed here are examined. A new one needs no other change, since the expected
  // count is taken from the array's size.
  const bool slots[] = {
      record.OpenRequest != nullptr, record.Open != nullptr,           record.Close != nullptr,
      record.Grab != nullptr,        record.GrabStartAsync != nullptr, record.GrabAsync != nullptr,
      record.Info != nullptr,        record.SetParam != nullptr,       record.GetParam != nullptr};
  int present = 0;
  for (const bool slot : slots) present += slot ? 1 : 0;
  const std::string seen = "FGInit 2, version " + std::to_string(record.interface_version) + ", " +
                           std::to_string(present) + " of " + std::to_string(std::size(slots)) +
                           " slots used by the host, " + std::to_string(record.instances_max) +
                           " instances";
  // All the conditions must hold: every slot filled, a positive version, room for at least one
  // instance, and the record marked available. Eight of nine slots already fail.
  if (present != static_cast<int>(std::size(slots)) || record.interface_version <= 0 ||
      record.instances_max < 1 || !record.available) {
    return Fail(seen + (record.available ? "" : ", not available"));
  }
  return Pass(seen);
}

// Besides checking the list, this settles which camera the later checks use, by storing a name
// from the list in the context. It therefore has to run before them; if it does not pass, the
// runner skips every check that needs a camera.
CheckResult CheckCameraList(CheckContext& context) {
  constexpr int32_t kCameraListQuery = 12;
  host::InfoAnswer answer;
  const host::Result result = host::Info(context.iface(), kCameraListQuery, &answer);
  if (!result.ok()) return Fail("camera list query: " + StatusText(result));
  if (answer.values.empty()) return Fail("no camera listed: \"" + answer.text + "\"");
  std::vector<std::string> names;
  for (const host::Value& value : answer.values) names.push_back(host::ValueText(value));
  const std::string count =
      std::to_string(names.size()) + " camera" + (names.size() == 1 ? "" : "s");
  // No particular camera was asked for, so the first listed one is taken; the list is known not to
  // be empty here.
  if (context.device() == "default" || context.device().empty()) {
    context.set_device(names.front());
    return Pass(count + "; checking the first, " + names.front());
  }
  if (IsDevicePosition(context.device())) {
    const std::optional<int64_t> position = DevicePosition(context.device());
    // The empty case is tested before the value is used. Positions count from 1, so with three
    // cameras position 3 is the last that is accepted.
    if (!position || *position > static_cast<int64_t>(names.size())) {
      return Fail(count + ", no " + context.device());
    }
    // Position 2 picks names[1]. The position is replaced by the name, so later opens and the
    // report refer to the camera itself.
    context.set_device(names[static_cast<size_t>(*position - 1)]);
    return Pass(count + "; checking " + context.device());
  }
  for (const std::string& name : names) {
    // Device names compare without regard to case, as the open does.
    if (name.size() == context.device().size() &&
        std::equal(name.begin(), name.end(), context.device().begin(), [](char a, char b) {
          // The cast is needed because std::tolower is undefined for negative values, which a
          // plain char above 127 can have.
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return Pass(count + "; " + name + " among them");
    }
  }
  // The count in the message tells a wrong name apart from an empty list, which was reported
  // earlier.
  return Fail(count + ", none named " + context.device());
}

}  // namespace ksacq::check
