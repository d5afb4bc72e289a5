// The view's web server: the page, the frames, the measures and the camera's controls, every
// request checked by the access guard first.
#pragma once

#include <memory>
#include <string>

#include "tools/ksacq/view/access_guard.h"
#include "tools/ksacq/view/frame_pump.h"
#include "tools/ksacq/view/view_camera.h"

namespace ksacq {

struct ViewServerOptions {
  std::string bind;
  int port = 0;  // 0: a free one
  bool read_only = false;
  std::string snapshots;  // folder of the snapshot files
  std::string device;     // shown on the page
};

class ViewServer {
 public:
  ViewServer(ViewCamera& camera, FramePump& pump, ViewServerOptions options);
  ~ViewServer();
  ViewServer(const ViewServer&) = delete;
  ViewServer& operator=(const ViewServer&) = delete;

  // Listens (on a thread of its own); false with the reason in *error. The guard's token comes
  // from `token`.
  bool Start(const std::string& token, std::string* error);
  // The port listened on, once started.
  int port() const { return port_; }
  // Whether the listening thread still runs.
  bool running() const;
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace ksacq
