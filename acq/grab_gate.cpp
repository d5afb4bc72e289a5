#include "acq/grab_gate.h"

#include <condition_variable>
#include <mutex>

namespace {

// One lock for every instance's gate: it is held for a few instructions at a time.
std::mutex g_GrabGateMutex;
std::condition_variable g_GrabLeft;

}  // namespace

GrabPass::GrabPass(InstanceState& s, const FGInstance* fginst) : s_(s) {
  std::lock_guard gate(g_GrabGateMutex);
  entered_ = s_.open_instance == fginst && !s_.grab_gate_shut && s_.camera_handle > 0;
  if (entered_) ++s_.grabs_inside;
}

GrabPass::~GrabPass() {
  if (!entered_) return;
  std::lock_guard gate(g_GrabGateMutex);
  --s_.grabs_inside;
  if (s_.grab_gate_shut && s_.grabs_inside == 0) g_GrabLeft.notify_all();
}

void OpenGrabGate(InstanceState& s, const FGInstance* fginst) {
  std::lock_guard gate(g_GrabGateMutex);
  s.open_instance = fginst;
}

CameraHandle ShutGrabGate(InstanceState& s) {
  std::unique_lock gate(g_GrabGateMutex);
  s.grab_gate_shut = true;
  g_GrabLeft.wait(gate, [&s] { return s.grabs_inside == 0; });
  s.acquisition_started = false;
  const CameraHandle handle = s.camera_handle;
  s.camera_handle = 0;
  // With no record holding the slot, later grabs stay out on their own.
  s.open_instance = nullptr;
  s.grab_gate_shut = false;
  return handle;
}

void SetAcquisitionStarted(InstanceState& s, bool started) {
  std::lock_guard gate(g_GrabGateMutex);
  s.acquisition_started = started;
}

bool AcquisitionStarted(const InstanceState& s) {
  std::lock_guard gate(g_GrabGateMutex);
  return s.acquisition_started;
}
