// The view step's options, as the command line gives them.
#pragma once

#include <cstdint>
#include <string>

namespace ksacq {

inline constexpr int64_t kDefaultViewPort = 8765;

// view [--port N] [--bind ADDR] [--read-only] [--snapshots DIR]: a local web page with the
// open camera's live image and its parameters, served until Ctrl-C or SIGTERM.
struct ViewStep {
  int64_t port = kDefaultViewPort;  // 0: a free port the system picks
  std::string bind = "127.0.0.1";
  bool read_only = false;       // the image alone: no parameter, trigger or stream control
  std::string snapshots = ".";  // where the snapshot button writes its PNG and JSON files
};

}  // namespace ksacq
