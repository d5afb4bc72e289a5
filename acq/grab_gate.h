// The gate between the grabs on an instance and its close. A grab passes it on entry and leaves
// it on return; a close shuts it, waits until every grab inside has left (each returns within its
// own grab timeout), takes the camera handle out and opens it again, so that a grab coming later
// finds no camera. The gate's lock is held only to pass, to leave and for close's hand-over,
// never across the frame wait.
#pragma once

#include "acq/instance_state.h"

class GrabPass {
 public:
  // Enters unless a close has begun or the instance holds no camera.
  explicit GrabPass(InstanceState& s);
  // Leaves, and wakes a close that waits for the last grab inside.
  ~GrabPass();
  GrabPass(const GrabPass&) = delete;
  GrabPass& operator=(const GrabPass&) = delete;

  bool entered() const { return entered_; }

 private:
  InstanceState& s_;
  bool entered_;
};

// Close's side: waits for the grabs inside, clears the acquisition-started flag and answers the
// camera handle, which the instance holds as 0 from then on.
CameraHandle ShutGrabGate(InstanceState& s);

// The acquisition-started flag, which a grab thread and a closing thread both use.
void SetAcquisitionStarted(InstanceState& s, bool started);
bool AcquisitionStarted(const InstanceState& s);
