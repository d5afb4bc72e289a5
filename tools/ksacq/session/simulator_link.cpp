/*
 * Rebuilds the camera library's path from registry settings, takes a reference to that library and
 * looks up its simulator control functions by name. Find fills the table of function pointers
 * once, and the other methods call through it. Three of those pointers are required for a link to
 * exist; the rest may be null and are tested at each use. The reference lasts as long as the link,
 * which keeps the pointers valid.
 */
#include "tools/ksacq/session/simulator_link.h"

#include <cstring>

#include "camlib/registry_names.h"
#include "platform/platform.h"

namespace ksacq {
namespace {

// Where the module finds its camera library: the same keys it reads at its load.
constexpr uint32_t kSettingSize = 260;

std::optional<std::string> ReadSetting(const std::string& key_name, const char* value) {
  platform::RegistryKey key = nullptr;
  if (platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, key_name.c_str(), &key) !=
      platform::kSuccess) {
    return std::nullopt;
  }
  // Zero-filled and cut with a bounded strnlen, so a value that fills all 260 bytes without a
  // terminator is still read within the buffer.
  char buffer[kSettingSize] = {};
  uint32_t size = sizeof buffer;
  const bool read = platform::RegQueryString(key, value, buffer, &size) == platform::kSuccess;
  // Closed before the result is tested, so a failed query does not leak the key.
  platform::RegCloseKey(key);
  if (!read) return std::nullopt;
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

template <typename Function>
Function Look(void* library, const char* name) {
  return reinterpret_cast<Function>(platform::GetProcAddress(library, name));
}

}  // namespace

std::optional<std::string> CameraLibraryPath() {
  const auto company = ReadSetting(kMakerKey, kCompanyValue);
  if (!company) return std::nullopt;
  std::optional<std::string> folder =
      ReadSetting("Software\\" + *company + "\\" + kPlatformSettingsLeaf, kSdkPathValue);
  if (!folder) {
    char current[kSettingSize] = {};
    const uint32_t length = platform::GetCurrentDirectory(sizeof current, current);
    // A length from 1 to 259 is a complete path. Zero is a failure, and 260 or more means that the
    // path and its terminator did not fit.
    if (length == 0 || length >= sizeof current) return std::nullopt;
    folder = std::string(current, length);
  }
  return *folder + platform::kPathSeparator + platform::kCameraLibraryFile;
}

void* ReferenceCameraLibrary(std::string* path, std::string* error) {
  const std::optional<std::string> found = CameraLibraryPath();
  if (!found) {
    *error = "the registry names no camera library folder";
    return nullptr;
  }
  *path = *found;
  // *path is set before the load, so the caller has it even when null comes back.
  void* library = platform::LoadLibrary(path->c_str());
  if (library == nullptr) *error = "cannot reach the camera library " + *path;
  return library;
}

std::unique_ptr<SimulatorLink> SimulatorLink::Find(std::string* error) {
  std::unique_ptr<SimulatorLink> link(new SimulatorLink());
  link->library_ = ReferenceCameraLibrary(&link->path_, error);
  // From here on each early return destroys the link, and its destructor gives the reference back
  // if one was taken.
  if (link->library_ == nullptr) return nullptr;
  link->camera_count_ = Look<CameraCountFn>(link->library_, "KsSimCameraCount");
  link->handle_of_ = Look<HandleOfFn>(link->library_, "KsSimHandleOf");
  link->fire_ = Look<FireFn>(link->library_, "KsSimFireHardwareTrigger");
  link->read_frame_number_ = Look<ReadFrameNumberFn>(link->library_, "KsSimReadFrameNumber");
  link->get_faults_ = Look<GetFaultsFn>(link->library_, "KsSimGetFaults");
  link->set_faults_ = Look<SetFaultsFn>(link->library_, "KsSimSetFaults");
  link->unplug_ = Look<UnplugFn>(link->library_, "KsSimUnplug");
  link->replug_ = Look<ReplugFn>(link->library_, "KsSimReplug");
  link->inject_ = Look<InjectFn>(link->library_, "KsSimInjectStatus");
  // Only what firing the trigger needs is demanded here. A library that lacks the other functions
  // still gives a link, and the methods concerned report the gap.
  if (link->camera_count_ == nullptr || link->handle_of_ == nullptr || link->fire_ == nullptr) {
    *error = "the camera library " + link->path_ +
             " is not the simulated one (it has no KsSimFireHardwareTrigger)";
    return nullptr;
  }
  return link;
}

SimulatorLink::~SimulatorLink() {
  if (library_ != nullptr) platform::FreeLibrary(library_);
}

bool SimulatorLink::FireHardwareTrigger(std::string* error) const {
  // ksacq opens one camera; its handle is the one open camera's.
  int32_t handle = 0;
  const int cameras = camera_count_();
  for (int index = 0; index < cameras; ++index) {
    // A handle of 0 marks a camera that is not open. Handles 0, 7, 0 select 7; 0, 7, 9 are
    // refused, since the choice would be ambiguous.
    if (const int32_t each = handle_of_(index); each != 0) {
      if (handle != 0) {
        *error = "more than one simulated camera is open";
        return false;
      }
      handle = each;
    }
  }
  if (handle == 0) {
    *error = "no simulated camera is open";
    return false;
  }
  if (fire_(handle) != 0) {
    *error = "the simulated library refused the trigger for handle " + std::to_string(handle);
    return false;
  }
  return true;
}

// True means absent, with *error filled in, so callers return false on it. The untyped pointer
// lets one check serve every function signature.
bool SimulatorLink::Missing(const void* function, const char* name, std::string* error) const {
  if (function != nullptr) return false;
  *error = "the simulated library " + path_ + " has no " + name + " (an older build?)";
  return true;
}

bool SimulatorLink::GetFaults(int camera, KsSimFaults* faults, std::string* error) const {
  if (Missing(reinterpret_cast<const void*>(get_faults_), "KsSimGetFaults", error)) return false;
  if (get_faults_(camera, faults) == 0) return true;
  *error = "no simulated camera " + std::to_string(camera + 1);
  return false;
}

bool SimulatorLink::SetFaults(int camera, const KsSimFaults& faults, std::string* error) const {
  if (Missing(reinterpret_cast<const void*>(set_faults_), "KsSimSetFaults", error)) return false;
  if (set_faults_(camera, &faults) == 0) return true;
  *error = "no simulated camera " + std::to_string(camera + 1);
  return false;
}

bool SimulatorLink::Unplug(int camera, int32_t for_ms, std::string* error) const {
  if (Missing(reinterpret_cast<const void*>(unplug_), "KsSimUnplug", error)) return false;
  if (unplug_(camera, for_ms) == 0) return true;
  *error = "no simulated camera " + std::to_string(camera + 1);
  return false;
}

bool SimulatorLink::Replug(int camera, std::string* error) const {
  if (Missing(reinterpret_cast<const void*>(replug_), "KsSimReplug", error)) return false;
  if (replug_(camera) == 0) return true;
  *error = "no simulated camera " + std::to_string(camera + 1);
  return false;
}

bool SimulatorLink::InjectStatus(const std::string& function, int32_t status, bool write_outputs,
                                 std::string* error) const {
  // The injected call returns nothing, so an absent function is the only failure reported here.
  if (Missing(reinterpret_cast<const void*>(inject_), "KsSimInjectStatus", error)) return false;
  inject_(function.c_str(), status, 0, write_outputs ? 1 : 0);
  return true;
}

// An empty result covers an absent function, a plane without pixels and an unreadable strip alike,
// which keeps a frame number of 0 distinct from failure.
std::optional<uint32_t> SimulatorLink::ReadFrameNumber(const host::Image& plane) const {
  if (read_frame_number_ == nullptr || plane.pixels == nullptr) return std::nullopt;
  const int bytes_per_pixel = plane.kind == UINT2_IMAGE ? 2 : 1;
  uint32_t number = 0;
  if (read_frame_number_(plane.pixels, plane.width, plane.height, bytes_per_pixel, &number) != 0) {
    return std::nullopt;
  }
  return number;
}

}  // namespace ksacq
