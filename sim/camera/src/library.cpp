#include "sim/camera/src/library.h"

#include <cstring>
#include <exception>

#include "sim/camera/sim_control.h"
#include "sim/camera/src/camera_config.h"
#include "sim/camera/src/device_record.h"
#include "sim/camera/src/function_names.h"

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
  std::map<CameraHandle, std::shared_ptr<const CapabilityTables>> still_open;
  {
    std::unique_lock lock(mutex_);
    // Only an open handle can have been handed capability pointers: its camera's tables stay
    // until it is closed. The cameras themselves, and every other table, go with the last call
    // still inside them.
    for (const auto& [handle, camera] : handles_) still_open.emplace(handle, camera->tables());
    replaced_handles_.merge(still_open);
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

bool Library::CloseReplacedHandle(CameraHandle handle) {
  std::shared_ptr<const CapabilityTables> tables;  // freed outside the lock
  std::unique_lock lock(mutex_);
  const auto found = replaced_handles_.find(handle);
  if (found == replaced_handles_.end()) return false;
  tables = std::move(found->second);
  replaced_handles_.erase(found);
  return true;
}

void Library::UseModels(const std::vector<CameraModel>& models) {
  std::vector<std::shared_ptr<Camera>> replacement;
  for (size_t i = 0; i < models.size(); ++i) {
    replacement.push_back(
        std::make_shared<Camera>(models[i], MakeDeviceRecord(models[i], static_cast<uint32_t>(i))));
  }
  ReplaceCameras(std::move(replacement));
}

CameraSdkStatus RunCall(const char* function, const CallArguments& arguments,
                        CallBody body) noexcept {
  CameraSdkStatus status = kSimStatusFailed;
  try {
    Library& library = Library::Instance();
    const double time_ms = NowMs();
    // As they were on entry: a call may write through what its arguments point at.
    const std::string text = library.log.enabled() ? arguments.Text() : std::string();
    try {
      const auto injected = library.injections.OnCall(function);
      if (injected && !injected->write_outputs) {
        status = injected->status;
      } else {
        status = body(library);
        if (injected) status = injected->status;
      }
    } catch (...) {
      status = kSimStatusFailed;
    }
    library.log.Record(function, text, status, time_ms);
  } catch (...) {
    // The library could not start, or the call could not be recorded: the status stands.
  }
  return status;
}

bool Unplugged(Library& library, Camera& camera) {
  for (const CameraHandle gone : camera.UpdatePresence(Clock::now())) library.RemoveHandle(gone);
  return camera.unplugged();
}

namespace {

// Calls that let go of something still do so on an unplugged camera.
bool Releases(const char* function) {
  return std::strcmp(function, names::CameraUnInit) == 0 ||
         std::strcmp(function, names::CameraReleaseImageBuffer) == 0;
}

}  // namespace

CameraSdkStatus WithOpenCamera(Library& library, CameraHandle handle, const char* function,
                               UnlockedCameraBody body) {
  const std::shared_ptr<Camera> camera = library.Find(handle);
  if (camera == nullptr) return kSimStatusInvalidHandle;
  CameraLock lock(camera->mutex);
  const bool unplugged = Unplugged(library, *camera);
  // Closed between the lookup and the lock, or gone with an unplug.
  if (!camera->HasHandle(handle)) return kSimStatusInvalidHandle;
  if (!unplugged) return body(library, *camera, lock);
  if (Releases(function)) body(library, *camera, lock);
  return kSimStatusDeviceLost;
}

CameraSdkStatus RunCameraCallUnlocking(const char* function, CameraHandle handle,
                                       const CallArguments& arguments,
                                       UnlockedCameraBody body) noexcept {
  return RunCall(function, arguments,
                 [&](Library& library) { return WithOpenCamera(library, handle, function, body); });
}

CameraSdkStatus RunCameraCall(const char* function, CameraHandle handle,
                              const CallArguments& arguments, CameraBody body) noexcept {
  return RunCameraCallUnlocking(
      function, handle, arguments,
      [&](Library& library, Camera& camera, CameraLock&) { return body(library, camera); });
}

}  // namespace kssim
