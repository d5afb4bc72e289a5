// The interface's own records: one InstanceState per slot, one board record per open instance.
#pragma once

#include <cstdint>

#include "camlib/camera_types.h"
#include "host/host_types.h"

inline constexpr int kMaxBoardFrameBuffers = 4;
inline constexpr size_t kCameraNameSize = MAX_STRING;
inline constexpr size_t kModeTextSize = 64;

// Per open instance: the opened camera's name and the frame buffers the grab converts into.
struct BoardRecord {
  char camera_name[kCameraNameSize];
  uint8_t* BoardFrameBuffer[kMaxBoardFrameBuffers];
  size_t frame_buffer_bytes;  // size of each frame buffer, for the grab's bounds check
};

// Per slot of the instance table.
struct InstanceState {
  BoardRecord* board;  // empty while the slot is free
  bool acquisition_started;
  int32_t slot_index;
  int64_t grab_timeout_ms;
  int32_t frame_buffer_count;
  CameraCapability capability;
  CameraResolution resolution;
  CameraDeviceInfo device;
  CameraHandle camera_handle;  // 0 while no camera is held
  int32_t output_states[4];
  char input0_mode[kModeTextSize];
  char output0_mode[kModeTextSize];
  char output1_mode[kModeTextSize];
  uint32_t pwm_period[2];
  uint32_t pwm_duty[2];
  // The grab gate (acq/grab_gate.h), under its lock: the host record a successful open gave the
  // slot to, the grabs inside, and whether a close waits for them.
  const FGInstance* open_instance;
  int32_t grabs_inside;
  bool grab_gate_shut;
};

// The instance table and the count of open instances.
extern InstanceState g_Instances[FG_MAX_INST];
extern int32_t g_OpenCameraCount;
// The interface record that registration received.
extern FGClass* fgClass;

inline InstanceState* StateOf(FGInstance* fginst) {
  return static_cast<InstanceState*>(fginst->gen_pointer);
}
