#include "sim/camera/src/library.h"

#include <exception>

#include "sim/camera/sim_control.h"
#include "sim/camera/src/camera_config.h"
#include "sim/camera/src/device_record.h"

namespace kssim {

Library& Library::Instance() {
  // Destroyed when the library is unloaded: the interface frees its camera library when it is
  // detached, and nothing may stay behind then.
  static Library library;
  return library;
}

Library::Library() {
  UseModels(ConfiguredCameras());
}

Camera* Library::Find(CameraHandle handle) {
  const auto found = handles.find(handle);
  return found == handles.end() ? nullptr : found->second;
}

Camera* Library::CameraAt(int index) {
  if (index < 0 || static_cast<size_t>(index) >= cameras.size()) return nullptr;
  return cameras[static_cast<size_t>(index)].get();
}

void Library::ReplaceCameras(std::vector<std::unique_ptr<Camera>> replacement) {
  for (const auto& camera : cameras) retired_tables_.push_back(camera->tables());
  handles.clear();
  cameras = std::move(replacement);
  frame_event.notify_all();
}

void Library::UseModels(const std::vector<CameraModel>& models) {
  std::vector<std::unique_ptr<Camera>> replacement;
  for (size_t i = 0; i < models.size(); ++i) {
    replacement.push_back(
        std::make_unique<Camera>(models[i], MakeDeviceRecord(models[i], static_cast<uint32_t>(i))));
  }
  ReplaceCameras(std::move(replacement));
}

CameraSdkStatus RunCall(const char* function, const std::string& arguments, const CallBody& body) {
  Library& library = Library::Instance();
  Lock lock(library.mutex);
  const double time_ms = NowMs();
  CameraSdkStatus status = kSimStatusFailed;
  try {
    const auto injected = library.injections.OnCall(function);
    if (injected && !injected->write_outputs) {
      status = injected->status;
    } else {
      status = body(library, lock);
      if (injected) status = injected->status;
    }
  } catch (const std::exception&) {
    status = kSimStatusFailed;
  } catch (...) {
    status = kSimStatusFailed;
  }
  library.log.Record(function, arguments, status, time_ms);
  return status;
}

CameraSdkStatus RunCameraCall(const char* function, CameraHandle handle,
                              const std::string& arguments, const CameraBody& body) {
  return RunCall(function, arguments, [&](Library& library, Lock&) {
    Camera* camera = library.Find(handle);
    return camera == nullptr ? kSimStatusInvalidHandle : body(library, *camera);
  });
}

}  // namespace kssim
