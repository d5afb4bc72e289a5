// The library's state (cameras, handles, call log, injections, overrides) and the runner every
// exported function goes through: injection, work, call log.
//
// Locks: the library mutex guards only the camera list and the handle table and is held, shared,
// for a lookup; each camera has its own mutex for its state; the call log, the injections and the
// overrides have their own. Frame waits, rendering and image processing hold no library-wide
// lock, so calls on different cameras never wait for each other.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "sim/camera/src/call_log.h"
#include "sim/camera/src/camera.h"
#include "sim/camera/src/injection.h"

namespace kssim {

using Lock = std::unique_lock<std::mutex>;

class Library {
 public:
  static Library& Instance();

  CallLog log;
  Injections injections;
  Overrides overrides;
  std::atomic<int32_t> sdk_language{-1};

  // The camera behind a handle, or null.
  std::shared_ptr<Camera> Find(CameraHandle handle);
  std::shared_ptr<Camera> CameraAt(int index);
  std::vector<std::shared_ptr<Camera>> Cameras();
  size_t CameraCount();
  void AddHandle(CameraHandle handle, std::shared_ptr<Camera> camera);
  void RemoveHandle(CameraHandle handle);
  CameraHandle NewHandle() { return next_handle_.fetch_add(1); }
  // Replaces every camera; every handle becomes unknown, and waiting calls return.
  void ReplaceCameras(std::vector<std::shared_ptr<Camera>> replacement);
  void UseModels(const std::vector<CameraModel>& models);

 private:
  Library();

  // Lookups share it, so that calls on different cameras do not queue for one another.
  std::shared_mutex mutex_;
  std::vector<std::shared_ptr<Camera>> cameras_;
  std::map<CameraHandle, std::shared_ptr<Camera>> handles_;
  // Capability tables of cameras that were replaced: pointers handed out stay valid.
  std::vector<std::shared_ptr<CapabilityTables>> retired_tables_;
  std::atomic<CameraHandle> next_handle_{1};
};

// Brings a camera's presence up to now (its lock held): handles of a camera that came back
// without them are forgotten. Answers whether the camera is unplugged.
bool Unplugged(Library& library, Camera& camera);

using CallBody = std::function<CameraSdkStatus(Library&)>;
using CameraBody = std::function<CameraSdkStatus(Library&, Camera&)>;
using UnlockedCameraBody = std::function<CameraSdkStatus(Library&, Camera&, CameraLock&)>;

// Runs one exported call: answers an injected status (after the work when the injection writes
// outputs), never lets an exception out, and records the call.
CameraSdkStatus RunCall(const char* function, const std::string& arguments, const CallBody& body);
// The same for a call on an open camera, with the camera's lock held: an unknown handle answers
// kSimStatusInvalidHandle, a handle of an unplugged camera kSimStatusDeviceLost (after the
// work, for the calls that release something, so that nothing is left behind).
CameraSdkStatus RunCameraCall(const char* function, CameraHandle handle,
                              const std::string& arguments, const CameraBody& body);
// The same, for bodies that release the camera's lock while they wait or work.
CameraSdkStatus RunCameraCallUnlocking(const char* function, CameraHandle handle,
                                       const std::string& arguments,
                                       const UnlockedCameraBody& body);

// Writes a getter's output (what an override says, if there is one). A null output is skipped.
template <typename T>
void Report(Library& library, const char* function, int output_index, T* out, T value) {
  if (out == nullptr) return;
  if (const auto forced = library.overrides.Find(function, output_index)) {
    value = static_cast<T>(*forced);
  }
  *out = value;
}

}  // namespace kssim
