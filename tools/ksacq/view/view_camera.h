// The camera as the view reaches it: through the session and the steps' catalogue helpers, one
// call at a time (the grabbing thread and the page's requests share it). The one file of the
// view that names the host layer's types.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/ksacq/session/session.h"
#include "tools/ksacq/view/frame_planes.h"

namespace ksacq {

// The interface's answer to a request of the page: its status and text, and what it gave.
struct CameraAnswer {
  bool ok = false;
  int32_t status = 0;
  std::string message;
  nlohmann::ordered_json details = nlohmann::ordered_json::object();
};

enum class GrabEnd { kFrame, kTimeout, kFailure, kNotNow };

struct GrabOutcome {
  GrabEnd end = GrabEnd::kFailure;
  int32_t status = 0;
  std::string message;
  std::optional<uint32_t> number;  // read from the simulated camera's chart, when it can
};

class ViewCamera {
 public:
  // The session's camera, opened already.
  explicit ViewCamera(Session& session);
  ~ViewCamera();
  ViewCamera(const ViewCamera&) = delete;
  ViewCamera& operator=(const ViewCamera&) = delete;

  // One grab (asynchronous after Start), if `still_wanted` says yes once the camera is taken
  // (kNotNow otherwise); `use` sees the planes while they are valid, and when it answers true
  // (the frame is shown) a copy is kept for the next snapshot.
  GrabOutcome Grab(bool async, const std::function<bool()>& still_wanted,
                   const std::function<bool(const FramePlanes&)>& use);
  // Starts the asynchronous acquisition.
  CameraAnswer Start();
  // A value from the page (a JSON number or text), made ready and checked by the catalogue as
  // `set` does, sent, and read back; `then` is called before the camera is let go.
  CameraAnswer Set(const std::string& name, const nlohmann::json& value,
                   const std::function<void()>& then = {});
  // Every parameter as `params --json` lists it, in details["parameters"].
  CameraAnswer Parameters();
  // The interface's software trigger.
  CameraAnswer SoftwareTrigger();
  // The trigger mode the camera reports (0 free-running, 1 software, 2 hardware); 0 when it
  // cannot be read.
  int64_t TriggerMode();
  // The last frame as a PNG file, and every readable parameter's value as a JSON file beside it.
  CameraAnswer Snapshot(const std::string& png_path, const std::string& json_path);
  // Whether frames carry a number the view can read (the simulated camera's chart).
  bool ReadsFrameNumbers() const { return simulator_ != nullptr; }

 private:
  nlohmann::ordered_json Settings();

  class RequestLock;
  std::mutex mutex_;
  std::atomic<int> requests_waiting_{0};
  Session& session_;
  std::unique_ptr<SimulatorLink> simulator_;
  struct KeptFrame;
  std::unique_ptr<KeptFrame> kept_;
};

}  // namespace ksacq
