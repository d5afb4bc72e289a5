// The control functions of the simulated camera library, looked up by name in the camera library
// that the module has loaded: the file in the folder the registry's SdkPath names. A maker's
// library has none of them, and the steps that need them say so.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sim/camera/sim_faults.h"
#include "tools/ksacq/host/operators.h"

namespace ksacq {

// The camera library's path as the module builds it from the registry (SdkPath, or the current
// folder without one); nothing when the registry names no maker.
std::optional<std::string> CameraLibraryPath();

// One more reference to that library (the module has loaded it already), with its path in
// *path; null with the reason in *error. The caller lets go of it with platform::FreeLibrary.
void* ReferenceCameraLibrary(std::string* path, std::string* error);

class SimulatorLink {
 public:
  // The link, or null with the reason (and what to do) in *error. Call it only once the
  // interface is loaded: the camera library is then in the process, and it is not loaded again.
  static std::unique_ptr<SimulatorLink> Find(std::string* error);
  ~SimulatorLink();
  SimulatorLink(const SimulatorLink&) = delete;
  SimulatorLink& operator=(const SimulatorLink&) = delete;

  const std::string& path() const { return path_; }

  // Fires the hardware trigger of the one open camera; false with the reason in *error.
  bool FireHardwareTrigger(std::string* error) const;
  // Whether the library can read the frame-number strip of its test chart.
  bool ReadsFrameNumbers() const { return read_frame_number_ != nullptr; }
  // The frame number drawn in one plane (8- or 16-bit gray, or one colour plane); nothing when
  // no strip is readable.
  std::optional<uint32_t> ReadFrameNumber(const host::Image& plane) const;

  // The simulated cameras' failures (see sim_control.h); each answers false with the reason
  // in *error. Cameras by their index in the library's list.
  int CameraCount() const { return camera_count_(); }
  bool GetFaults(int camera, KsSimFaults* faults, std::string* error) const;
  bool SetFaults(int camera, const KsSimFaults& faults, std::string* error) const;
  bool Unplug(int camera, int32_t for_ms, std::string* error) const;
  bool Replug(int camera, std::string* error) const;
  bool InjectStatus(const std::string& function, int32_t status, bool write_outputs,
                    std::string* error) const;

 private:
  using CameraCountFn = int (*)();
  using HandleOfFn = int32_t (*)(int camera_index);
  using FireFn = int (*)(int32_t handle);
  using ReadFrameNumberFn = int (*)(const void* pixels, int width, int height, int bytes_per_pixel,
                                    uint32_t* number);

  using GetFaultsFn = int (*)(int camera_index, KsSimFaults* faults);
  using SetFaultsFn = int (*)(int camera_index, const KsSimFaults* faults);
  using UnplugFn = int (*)(int camera_index, int32_t for_ms);
  using ReplugFn = int (*)(int camera_index);
  using InjectFn = void (*)(const char* function, int32_t status, int nth, int write_outputs);

  SimulatorLink() = default;
  bool Missing(const void* function, const char* name, std::string* error) const;

  void* library_ = nullptr;
  std::string path_;
  CameraCountFn camera_count_ = nullptr;
  HandleOfFn handle_of_ = nullptr;
  FireFn fire_ = nullptr;
  ReadFrameNumberFn read_frame_number_ = nullptr;
  GetFaultsFn get_faults_ = nullptr;
  SetFaultsFn set_faults_ = nullptr;
  UnplugFn unplug_ = nullptr;
  ReplugFn replug_ = nullptr;
  InjectFn inject_ = nullptr;
};

}  // namespace ksacq
