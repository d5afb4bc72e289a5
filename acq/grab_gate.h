// The gate between the grabs on an instance and its close. A successful open opens it for the
// host's instance record that it opened, which holds the slot from then until its close
// completes; a grab passes it on entry and leaves it on return; a close shuts it, waits until
// every grab inside has left and takes the camera handle out, so that a grab coming later finds no
// camera. A grab inside does not wait out its timeout while a close waits: its frame wait is made
// in slices (acq/frame_wait.h) and it leaves after the slice it is in. A grab, or a close, through
// a record that does not hold the slot (its close has begun or completed, and the slot may already
// serve the next open) stays out. The gate's lock is held only to pass, to leave and for open's
// and close's hand-overs, never across the frame wait.
#pragma once

#include "acq/instance_state.h"
#include "acq/locks.h"

class GrabPass {
 public:
  // Enters unless the slot is not held by this record, a close has begun or no camera is held.
  GrabPass(InstanceState& s, const FGInstance* fginst) KS_EXCLUDES(g_GrabGateMutex);
  // Leaves, and wakes a close that waits for the last grab inside.
  ~GrabPass() KS_EXCLUDES(g_GrabGateMutex);
  GrabPass(const GrabPass&) = delete;
  GrabPass& operator=(const GrabPass&) = delete;

  bool entered() const { return entered_; }
  // What the grab inside uses; both stay until it has left.
  CameraHandle handle() const { return handle_; }
  BoardRecord* board() const { return board_; }
  // Whether a close waits for this grab to leave.
  bool CloseWaiting() const KS_EXCLUDES(g_GrabGateMutex);

 private:
  InstanceState& s_;
  bool entered_ = false;
  CameraHandle handle_ = 0;
  BoardRecord* board_ = nullptr;
};

// Open's side, once the open has succeeded: fginst holds the slot and grabs through it may enter.
void OpenGrabGate(InstanceState& s, const FGInstance* fginst) KS_EXCLUDES(g_GrabGateMutex);

// Close's side. False, with nothing changed, when fginst does not hold the slot or another close
// of it is under way. Otherwise shuts the gate, waits for the grabs inside to leave, clears the
// acquisition-started flag and answers the camera handle in *handle; the instance holds 0 from
// then on.
bool ShutGrabGate(InstanceState& s, const FGInstance* fginst, CameraHandle* handle)
    KS_EXCLUDES(g_GrabGateMutex);
// The close's end. Completed: fginst holds the slot no more (unless the next open already holds
// it). Not completed (a release failed): fginst still holds it, so that the close can be made
// again, and grabs stay out, for no camera is held.
void EndClose(InstanceState& s, const FGInstance* fginst, bool completed)
    KS_EXCLUDES(g_GrabGateMutex);

// The acquisition-started flag, which a grab thread and a closing thread both use.
void SetAcquisitionStarted(InstanceState& s, bool started) KS_EXCLUDES(g_GrabGateMutex);
bool AcquisitionStarted(const InstanceState& s) KS_EXCLUDES(g_GrabGateMutex);
