// The real interface module for the fuzz targets that drive it: loaded once per process through
// the host runtime, with a registry that points at the simulated camera library, and the rules
// every input must leave intact (nothing outstanding, free slots, global 64 as it was).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/require.h"
#include "host/host_types.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/interface_loader.h"
#include "sim/host/runtime/operators.h"

namespace ksfuzz {

// The host's global variable that says whether new images are initialised.
inline constexpr int32_t kGlobalInitNewImage = 64;

// Every status the module may answer: success, the host's failure numbers it uses, and the
// failures of host services it hands back.
bool IsListedStatus(Herror status);

class ModuleSession {
 public:
  // The session of this process: the first call prepares the registry and loads the module.
  static ModuleSession& Get();

  kshost::Interface& iface() { return *interface_; }
  FGClass& record() { return interface_->record(); }
  Hproc_handle proc_id() { return interface_->proc_id(); }

  // Back to two small cameras at their defaults (a colour and a monochrome one, 32 x 4, frames on
  // demand), no injected faults, the call log off.
  void ResetCameras();
  // The simulated cameras' device names, as the open argument `device` takes them.
  static constexpr const char* kColourDevice = "KS-FC32";
  static constexpr const char* kGrayDevice = "KS-FM32";
  static constexpr int kCameraCount = 2;

  // The parameter names the module lists in its information queries (read-write, read-only,
  // write-only).
  const std::vector<std::string>& parameter_names() const { return parameter_names_; }

  // What must hold between inputs: no instance open, every cell free, nothing outstanding in
  // the host's accounting or the camera library, no fault left armed.
  void RequireQuiet(const char* after);

 private:
  ModuleSession();

  std::unique_ptr<kshost::Interface> interface_;
  std::vector<std::string> parameter_names_;
  kshost::MemoryStats baseline_{};
};

// The camera library's `function` answers `status` at its nth call from now. Outputs are written
// as on success when asked, except by the calls that hand out a camera or a frame: a library that
// refuses those hands nothing out, so the caller has nothing to give back. A frame's release is
// never made to fail (the frame would stay out whatever the caller does).
void InjectCameraFailure(const char* function, int32_t status, int nth, bool write_outputs);

// Reads every byte of an image the runtime collected, so that the sanitizer sees a frame that
// is smaller than it claims.
void TouchPixels(const kshost::Image& image);

}  // namespace ksfuzz
