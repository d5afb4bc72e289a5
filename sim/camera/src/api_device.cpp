// Library start, enumeration, opening and closing a camera, and what an open camera reports
// about itself.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "camlib/camera_api.h"
#include "sim/camera/sim_control.h"
#include "sim/camera/src/device_record.h"
#include "sim/camera/src/function_names.h"
#include "sim/camera/src/library.h"

using namespace kssim;

namespace {

// Searches in two passes: the whole list is tried for a full record match before any camera is
// accepted on name and serial alone. With a single combined test, a loose match early in the list
// would win over an exact one further down. A null result becomes kSimStatusNoDevice in
// CameraInit.
std::shared_ptr<Camera> MatchCamera(Library& library, const CameraDeviceInfo& record) {
  const auto cameras = library.Cameras();
  for (const auto& camera : cameras) {
    if (SameRecord(camera->record(), record)) return camera;
  }
  for (const auto& camera : cameras) {
    if (SameNameAndSerial(camera->record(), record)) return camera;
  }
  return nullptr;
}

}  // namespace

namespace {

// With KESTROLANE_SIM_VERBOSE set, says on standard error how the library was initialised, so a
// user without a camera sees what the interface asked for.
void ReportInitialisation(int language) {
  const char* verbose = std::getenv("KESTROLANE_SIM_VERBOSE");
  // Unset, empty and exactly "0" all mean quiet; any other text, even "no", turns the message on.
  if (verbose == nullptr || *verbose == '\0' || std::strcmp(verbose, "0") == 0) return;
  static constexpr const char* kNames[] = {"English", "Simplified Chinese", "Traditional Chinese"};
  // The language arrives unchecked, so the range test guards the array index. A value of 3 or -1
  // is still reported, as "unknown".
  const char* name = language >= 0 && language <= 2 ? kNames[language] : "unknown";
  std::fprintf(stderr, "simulated camera library: initialised, message language %d (%s)\n",
               language, name);
}

}  // namespace

CameraSdkStatus CameraSdkInit(int language) {
  return RunCall(names::CameraSdkInit, FormatArgs(language), [&](Library& library) {
    // The value is stored as given and no language is refused, so this call returns 0 for every
    // number.
    library.sdk_language = language;
    ReportInitialisation(language);
    return 0;
  });
}

CameraSdkStatus CameraEnumerateDevice(CameraDeviceInfo* list, int* count) {
  return RunCall(names::CameraEnumerateDevice, FormatArgs(Pointer{list}, Pointer{count}),
                 [&](Library& library) {
                   if (list == nullptr || count == nullptr || *count < 0) {
                     return kSimStatusBadArgument;
                   }
                   // The bus is searched without any lock held, so other calls go on meanwhile.
                   if (const int32_t delay = library.enumeration_delay_ms.load(); delay > 0) {
                     std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                   }
                   // On entry the count is the room in the list. An unplugged camera is not
                   // on the bus.
                   size_t filled = 0;
                   for (const auto& camera : library.Cameras()) {
                     if (filled >= static_cast<size_t>(*count)) break;
                     CameraLock lock(camera->mutex);
                     if (!Unplugged(library, *camera)) list[filled++] = camera->record();
                   }
                   *count = static_cast<int>(filled);
                   return 0;
                 });
}

CameraSdkStatus CameraInit(CameraDeviceInfo* record, int param_load_mode, int team,
                           CameraHandle* handle) {
  return RunCall(names::CameraInit,
                 FormatArgs(DeviceArg{record}, param_load_mode, team, Pointer{handle}),
                 [&](Library& library) {
                   if (record == nullptr || handle == nullptr) return kSimStatusBadArgument;
                   const std::shared_ptr<Camera> camera = MatchCamera(library, *record);
                   if (camera == nullptr) return kSimStatusNoDevice;
                   CameraLock lock(camera->mutex);
                   if (Unplugged(library, *camera)) return kSimStatusDeviceLost;
                   if (camera->is_open() && !camera->model().admit_second_init)
                     return kSimStatusFailed;
                   // A camera opens with its defaults; a second handle shares the open camera.
                   if (!camera->is_open()) camera->ResetToDefaults();
                   const CameraHandle opened = library.NewHandle();
                   camera->AddHandle(opened);
                   library.AddHandle(opened, camera);
                   camera->renderer().Prepare();
                   *handle = opened;
                   return 0;
                 });
}

CameraSdkStatus CameraUnInit(CameraHandle handle) {
  return RunCall(names::CameraUnInit, FormatArgs(handle), [&](Library& library) {
    // The handle of a camera replaced while it was open is unknown now, but closing it lets go
    // of the tables kept for it.
    if (library.CloseReplacedHandle(handle)) return kSimStatusInvalidHandle;
    return WithOpenCamera(library, handle, names::CameraUnInit,
                          [&](Library&, Camera& camera, CameraLock&) {
                            camera.RemoveHandle(handle);
                            library.RemoveHandle(handle);
                            // Only the last handle stops the stream; while another handle shares
                            // the camera, its frames keep coming.
                            if (!camera.is_open()) camera.stream().Pause();
                            // Wakes threads waiting in CameraGetImageBuffer. They test their
                            // handle again and return kSimStatusInvalidHandle at once if it was
                            // this one, instead of sleeping on until a frame or their deadline.
                            camera.frame_event.notify_all();
                            return 0;
                          });
  });
}

CameraSdkStatus CameraGetCapability(CameraHandle handle, CameraCapability* capability) {
  return RunCameraCall(names::CameraGetCapability, handle, FormatArgs(handle, Pointer{capability}),
                       [&](Library&, Camera& camera) {
                         if (capability == nullptr) return kSimStatusBadArgument;
                         // The preset and media type lists in the result point into tables the
                         // camera owns. The caller gets no copy of them and must not free them.
                         camera.FillCapability(*capability);
                         return 0;
                       });
}

CameraSdkStatus CameraGetEnumInfo(CameraHandle handle, CameraDeviceInfo* record) {
  return RunCameraCall(names::CameraGetEnumInfo, handle, FormatArgs(handle, Pointer{record}),
                       [&](Library&, Camera& camera) {
                         if (record == nullptr) return kSimStatusBadArgument;
                         *record = camera.record();
                         return 0;
                       });
}
