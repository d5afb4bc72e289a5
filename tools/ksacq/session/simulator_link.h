// The control functions of the simulated camera library, looked up by name in the camera library
// that the module has loaded: the file in the folder the registry's SdkPath names. A maker's
// library has none of them, and the steps that need them say so.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sim/host/runtime/operators.h"

namespace ksacq {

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
  std::optional<uint32_t> ReadFrameNumber(const kshost::Image& plane) const;

 private:
  using CameraCountFn = int (*)();
  using HandleOfFn = int32_t (*)(int camera_index);
  using FireFn = int (*)(int32_t handle);
  using ReadFrameNumberFn = int (*)(const void* pixels, int width, int height, int bytes_per_pixel,
                                    uint32_t* number);

  SimulatorLink() = default;

  void* library_ = nullptr;
  std::string path_;
  CameraCountFn camera_count_ = nullptr;
  HandleOfFn handle_of_ = nullptr;
  FireFn fire_ = nullptr;
  ReadFrameNumberFn read_frame_number_ = nullptr;
};

}  // namespace ksacq
