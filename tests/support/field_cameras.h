// Cameras for the tests of an unplug: two small ones that make frames on demand, one of each kind
// of handle a real library leaves (it dies with the camera, or survives its return).
#pragma once

namespace kstest {

inline constexpr const char* kHandleKindCameras = R"({"cameras": [
  {"name": "KS-DIES", "serial": "D1", "width": 640, "height": 480, "frame_rate": 0,
   "faults": {"handle": "dies"}},
  {"name": "KS-SURVIVES", "serial": "S1", "width": 640, "height": 480, "frame_rate": 0,
   "faults": {"handle": "survives"}}
]})";

}  // namespace kstest
