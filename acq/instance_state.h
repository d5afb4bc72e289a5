// The interface's own records: one InstanceState per slot, one board record per open instance.
#pragma once

#include <cstdint>

#include "acq/locks.h"
#include "acq/shared_field.h"
#include "acq/thread_annotations.h"
#include "camlib/camera_types.h"
#include "host/host_types.h"

inline constexpr int kMaxBoardFrameBuffers = 4;
inline constexpr size_t kCameraNameSize = MAX_STRING;
inline constexpr size_t kModeTextSize = 64;

// Per open instance: the opened camera's name and the frame buffers the grab converts into. The
// frame buffers are the instance's own: open fills them before the grab gate opens and close
// releases them once it is shut and empty.
struct BoardRecord {
  char camera_name[kCameraNameSize] KS_GUARDED_BY(g_TablesMutex);  // other opens compare it
  uint8_t* BoardFrameBuffer[kMaxBoardFrameBuffers];
  size_t frame_buffer_bytes;  // size of each frame buffer, for the grab's bounds check
};

// Per slot of the instance table. The fields a set or get shares with a grab or a close on the same
// instance without a lock (the camera handle, the grab timeout) are accessed only through
// acq/shared_field.h; open, close and the grab gate's hand-overs order the rest.
struct InstanceState {
  BoardRecord* board KS_GUARDED_BY(g_TablesMutex);  // empty while the slot is free
  bool acquisition_started KS_GUARDED_BY(g_GrabGateMutex);
  int32_t slot_index;
  int64_t grab_timeout_ms;  // shared
  int32_t frame_buffer_count;
  CameraCapability capability;
  CameraResolution resolution;
  CameraDeviceInfo device;
  CameraHandle camera_handle;  // shared; 0 while no camera is held
  int32_t output_states[4];
  char input0_mode[kModeTextSize];
  char output0_mode[kModeTextSize];
  char output1_mode[kModeTextSize];
  uint32_t pwm_period[2];
  uint32_t pwm_duty[2];
  // The grab gate (acq/grab_gate.h): the host record whose successful open holds the slot until
  // its close completes, the grabs inside, and whether a close is under way.
  const FGInstance* open_instance KS_GUARDED_BY(g_GrabGateMutex);
  int32_t grabs_inside KS_GUARDED_BY(g_GrabGateMutex);
  bool grab_gate_shut KS_GUARDED_BY(g_GrabGateMutex);
};

// The instance table and the count of open instances.
extern InstanceState g_Instances[FG_MAX_INST];
extern int32_t g_OpenCameraCount KS_GUARDED_BY(g_TablesMutex);
// The interface record that registration received.
extern FGClass* fgClass;

inline CameraHandle CameraHandleOf(const InstanceState& s) {
  return LoadShared(s.camera_handle);
}

inline InstanceState* StateOf(FGInstance* fginst) {
  return static_cast<InstanceState*>(fginst->gen_pointer);
}
