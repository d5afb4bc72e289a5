// The library's state behind one mutex (cameras, handles, call log, injections, overrides), and
// the runner every exported function goes through: lock, injection, work, call log.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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

  std::mutex mutex;
  // Signalled whenever a frame may have become available or a camera went away; waiters hold
  // no lock while they wait.
  std::condition_variable frame_event;

  // Everything below is guarded by mutex.
  std::vector<std::unique_ptr<Camera>> cameras;
  std::map<CameraHandle, Camera*> handles;
  CallLog log;
  Injections injections;
  Overrides overrides;
  int32_t sdk_language = -1;

  Camera* Find(CameraHandle handle);
  Camera* CameraAt(int index);
  CameraHandle NewHandle() { return next_handle_++; }
  // Replaces every camera; every handle becomes unknown.
  void ReplaceCameras(std::vector<std::unique_ptr<Camera>> replacement);
  void UseModels(const std::vector<CameraModel>& models);

 private:
  Library();

  CameraHandle next_handle_ = 1;
  // Capability tables of cameras that were replaced: pointers handed out stay valid.
  std::vector<std::shared_ptr<CapabilityTables>> retired_tables_;
};

using CallBody = std::function<CameraSdkStatus(Library&, Lock&)>;
using CameraBody = std::function<CameraSdkStatus(Library&, Camera&)>;

// Runs one exported call: answers an injected status (after the work when the injection writes
// outputs), never lets an exception out, and records the call.
CameraSdkStatus RunCall(const char* function, const std::string& arguments, const CallBody& body);
// The same for a call on an open camera: an unknown handle answers kSimStatusInvalidHandle.
CameraSdkStatus RunCameraCall(const char* function, CameraHandle handle,
                              const std::string& arguments, const CameraBody& body);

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
