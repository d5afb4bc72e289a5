// The gate between the grabs on an instance and its close. A successful open opens it for the
// host's instance record that it opened; a grab passes it on entry and leaves it on return; a
// close shuts it, waits until every grab inside has left (each returns within its own grab
// timeout) and takes the camera handle out, so that a grab coming later finds no camera. A grab
// through a record that no longer holds the slot (its close has begun, and the slot may already
// serve the next open) stays out. The gate's lock is held only to pass, to leave and for open's
// and close's hand-overs, never across the frame wait.
#pragma once

#include "acq/instance_state.h"

class GrabPass {
 public:
  // Enters unless the slot is not held open by this record or a close has begun.
  GrabPass(InstanceState& s, const FGInstance* fginst);
  // Leaves, and wakes a close that waits for the last grab inside.
  ~GrabPass();
  GrabPass(const GrabPass&) = delete;
  GrabPass& operator=(const GrabPass&) = delete;

  bool entered() const { return entered_; }

 private:
  InstanceState& s_;
  bool entered_;
};

// Open's side, once the open has succeeded: grabs through fginst may enter.
void OpenGrabGate(InstanceState& s, const FGInstance* fginst);

// Close's side: waits for the grabs inside, clears the acquisition-started flag and answers the
// camera handle, which the instance holds as 0 from then on.
CameraHandle ShutGrabGate(InstanceState& s);

// The acquisition-started flag, which a grab thread and a closing thread both use.
void SetAcquisitionStarted(InstanceState& s, bool started);
bool AcquisitionStarted(const InstanceState& s);
