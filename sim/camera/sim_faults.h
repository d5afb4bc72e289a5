// The failures of the field a simulated camera can show, as the control API (sim_control.h)
// sets and reads them. A header of its own, so that tools that look the control API up at run
// time need not declare its functions.
#pragma once

#include <cstdint>

// How a camera fails the way cameras in the field do; the camera file's "faults" member gives
// the same per camera (see docs/sim-camera.md).
struct KsSimFaults {
  uint32_t first_frame_number;  // the first frame after an open (1 by default); wraps after 2^32-1
  // Unplugged once: after this many frames returned since an open (0: never), or this many ms
  // after an open (-1: never); for unplug_for_ms (-1: until KsSimReplug). Meanwhile every call
  // on the camera answers kSimStatusDeviceLost (CameraUnInit and CameraReleaseImageBuffer
  // still release), enumeration leaves it out, and CameraInit on it answers kSimStatusDeviceLost.
  int32_t unplug_after_frames;
  int32_t unplug_at_ms;
  int32_t unplug_for_ms;
  // 1: a handle opened before the unplug works again when the camera is back; 0: the camera
  // comes back closed, its old handles answer kSimStatusInvalidHandle, and it must be opened anew.
  int32_t handle_survives;
  // Continuous mode at a frame rate: after every stall_every_frames frames no frame for stall_ms;
  // each frame late by up to jitter_ms (capped below one frame period).
  int32_t stall_every_frames;
  int32_t stall_ms;
  int32_t jitter_ms;
};
