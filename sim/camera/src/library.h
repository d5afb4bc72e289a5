// The library's state (cameras, handles, call log, injections, overrides) and the runner every
// exported camera function goes through: injection, work, call log, and the boundary that no
// exception crosses.
//
// Locks: the library mutex guards only the camera list and the handle table and is held, shared,
// for a lookup; each camera has its own mutex for its state; the call log, the injections and the
// overrides have their own. Frame waits, rendering and image processing hold no library-wide
// lock, so calls on different cameras never wait for each other.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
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
  // How long each enumeration takes, as a bus with network cameras makes it (ms; 0 by default).
  std::atomic<int32_t> enumeration_delay_ms{0};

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
  // Closes a handle of a camera replaced while the handle was open: the capability tables kept
  // for it may go. False for any other handle.
  bool CloseReplacedHandle(CameraHandle handle);

 private:
  Library();

  // Lookups share it, so that calls on different cameras do not queue for one another.
  std::shared_mutex mutex_;
  std::vector<std::shared_ptr<Camera>> cameras_;
  std::map<CameraHandle, std::shared_ptr<Camera>> handles_;
  // The capability tables of cameras replaced while open, by the handles that were open on them:
  // pointers handed out stay valid until the caller closes its handle. Every other table goes
  // with its camera, once no call is inside it any more.
  std::map<CameraHandle, std::shared_ptr<const CapabilityTables>> replaced_handles_;
  std::atomic<CameraHandle> next_handle_{1};
};

// Brings a camera's presence up to now (its lock held): handles of a camera that came back
// without them are forgotten. Answers whether the camera is unplugged.
bool Unplugged(Library& library, Camera& camera);

// A callable handed down a call by reference. Unlike std::function it never allocates, so that
// nothing can throw before the call's boundary is reached.
template <typename Signature>
class BodyRef;
template <typename Result, typename... Args>
class BodyRef<Result(Args...)> {
 public:
  template <typename Callable>
  BodyRef(const Callable& callable) noexcept  // implicit: the call sites pass lambdas
      : callable_(&callable), call_([](const void* callable, Args... args) -> Result {
          return (*static_cast<const Callable*>(callable))(std::forward<Args>(args)...);
        }) {}
  Result operator()(Args... args) const { return call_(callable_, std::forward<Args>(args)...); }

 private:
  const void* callable_;
  Result (*call_)(const void*, Args...);
};

using CallBody = BodyRef<CameraSdkStatus(Library&)>;
using CameraBody = BodyRef<CameraSdkStatus(Library&, Camera&)>;
using UnlockedCameraBody = BodyRef<CameraSdkStatus(Library&, Camera&, CameraLock&)>;

// Runs one exported call: answers an injected status (after the work when the injection writes
// outputs) and records the call. It is the library's exception boundary: whatever is thrown
// inside, the library's own start included, answers kSimStatusFailed. The arguments and the body
// reach it without an allocation, so nothing can throw before it.
CameraSdkStatus RunCall(const char* function, const CallArguments& arguments,
                        CallBody body) noexcept;
// The same for a call on an open camera, with the camera's lock held: an unknown handle answers
// kSimStatusInvalidHandle, a handle of an unplugged camera kSimStatusDeviceLost (after the
// work, for the calls that release something, so that nothing is left behind).
CameraSdkStatus RunCameraCall(const char* function, CameraHandle handle,
                              const CallArguments& arguments, CameraBody body) noexcept;
// Inside a call: the body on the open camera behind the handle, with its lock held; an unknown
// handle answers kSimStatusInvalidHandle, an unplugged camera kSimStatusDeviceLost (after the
// body for the function names that release something).
CameraSdkStatus WithOpenCamera(Library& library, CameraHandle handle, const char* function,
                               UnlockedCameraBody body);
// The same, for bodies that release the camera's lock while they wait or work.
CameraSdkStatus RunCameraCallUnlocking(const char* function, CameraHandle handle,
                                       const CallArguments& arguments,
                                       UnlockedCameraBody body) noexcept;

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
