#include "sim/camera/src/library.h"

#include <cstring>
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
  UseModels(ConfiguredCameras().cameras);
}

std::shared_ptr<Camera> Library::Find(CameraHandle handle) {
  std::shared_lock lock(mutex_);
  const auto found = handles_.find(handle);
  return found == handles_.end() ? nullptr : found->second;
}

std::shared_ptr<Camera> Library::CameraAt(int index) {
  std::shared_lock lock(mutex_);
  if (index < 0 || static_cast<size_t>(index) >= cameras_.size()) return nullptr;
  return cameras_[static_cast<size_t>(index)];
}

std::vector<std::shared_ptr<Camera>> Library::Cameras() {
  std::shared_lock lock(mutex_);
  return cameras_;
}

size_t Library::CameraCount() {
  std::shared_lock lock(mutex_);
  return cameras_.size();
}

void Library::AddHandle(CameraHandle handle, std::shared_ptr<Camera> camera) {
  std::unique_lock lock(mutex_);
  handles_[handle] = std::move(camera);
}

void Library::RemoveHandle(CameraHandle handle) {
  std::unique_lock lock(mutex_);
  handles_.erase(handle);
}

void Library::ReplaceCameras(std::vector<std::shared_ptr<Camera>> replacement) {
  std::vector<std::shared_ptr<Camera>> old;
  {
    std::unique_lock lock(mutex_);
    for (const auto& camera : cameras_) retired_tables_.push_back(camera->tables());
    handles_.clear();
    old = std::move(cameras_);
    cameras_ = std::move(replacement);
  }
  // Calls still waiting on an old camera see their handle gone.
  for (const auto& camera : old) {
    CameraLock lock(camera->mutex);
    while (camera->is_open()) camera->RemoveHandle(camera->first_handle());
    camera->stream().Pause();
    camera->frame_event.notify_all();
  }
}

void Library::UseModels(const std::vector<CameraModel>& models) {
  std::vector<std::shared_ptr<Camera>> replacement;
  for (size_t i = 0; i < models.size(); ++i) {
    replacement.push_back(
        std::make_shared<Camera>(models[i], MakeDeviceRecord(models[i], static_cast<uint32_t>(i))));
  }
  ReplaceCameras(std::move(replacement));
}

CameraSdkStatus RunCall(const char* function, const std::string& arguments, const CallBody& body) {
  Library& library = Library::Instance();
  const double time_ms = NowMs();
  CameraSdkStatus status = kSimStatusFailed;
  try {
    const auto injected = library.injections.OnCall(function);
    if (injected && !injected->write_outputs) {
      status = injected->status;
    } else {
      status = body(library);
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

bool Unplugged(Library& library, Camera& camera) {
  for (const CameraHandle gone : camera.UpdatePresence(Clock::now())) library.RemoveHandle(gone);
  return camera.unplugged();
}

namespace {

// Calls that let go of something still do so on an unplugged camera.
bool Releases(const char* function) {
  return std::strcmp(function, "CameraUnInit") == 0 ||
         std::strcmp(function, "CameraReleaseImageBuffer") == 0;
}

}  // namespace

CameraSdkStatus RunCameraCallUnlocking(const char* function, CameraHandle handle,
                                       const std::string& arguments,
                                       const UnlockedCameraBody& body) {
  return RunCall(function, arguments, [&](Library& library) {
    const std::shared_ptr<Camera> camera = library.Find(handle);
    if (camera == nullptr) return kSimStatusInvalidHandle;
    CameraLock lock(camera->mutex);
    const bool unplugged = Unplugged(library, *camera);
    // Closed between the lookup and the lock, or gone with an unplug.
    if (!camera->HasHandle(handle)) return kSimStatusInvalidHandle;
    if (!unplugged) return body(library, *camera, lock);
    if (Releases(function)) body(library, *camera, lock);
    return kSimStatusDeviceLost;
  });
}

CameraSdkStatus RunCameraCall(const char* function, CameraHandle handle,
                              const std::string& arguments, const CameraBody& body) {
  return RunCameraCallUnlocking(
      function, handle, arguments,
      [&](Library& library, Camera& camera, CameraLock&) { return body(library, camera); });
}

}  // namespace kssim
