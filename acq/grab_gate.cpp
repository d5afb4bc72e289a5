#include "acq/grab_gate.h"

#include <condition_variable>

#include "acq/shared_field.h"

Mutex g_GrabGateMutex;

namespace {

std::condition_variable g_GrabLeft;

// The board link of a slot that a grab enters. The analysis cannot follow why no lock is needed:
// the link is written under the tables lock only by open, before its gate opens, and by close,
// once the gate is shut and empty; both are ordered with this read by the gate's lock, so the link
// stays as it is while the grab is inside.
BoardRecord* BoardOfEnteredSlot(const InstanceState& s) KS_NO_THREAD_SAFETY_ANALYSIS {
  return s.board;
}

}  // namespace

GrabPass::GrabPass(InstanceState& s, const FGInstance* fginst) : s_(s) {
  MutexLock gate(g_GrabGateMutex);
  const CameraHandle handle = CameraHandleOf(s_);
  if (s_.open_instance != fginst || s_.grab_gate_shut || handle <= 0) return;
  entered_ = true;
  handle_ = handle;
  board_ = BoardOfEnteredSlot(s_);
  ++s_.grabs_inside;
}

GrabPass::~GrabPass() {
  if (!entered_) return;
  MutexLock gate(g_GrabGateMutex);
  --s_.grabs_inside;
  if (s_.grab_gate_shut && s_.grabs_inside == 0) g_GrabLeft.notify_all();
}

bool GrabPass::CloseWaiting() const {
  MutexLock gate(g_GrabGateMutex);
  return s_.grab_gate_shut;
}

void OpenGrabGate(InstanceState& s, const FGInstance* fginst) {
  MutexLock gate(g_GrabGateMutex);
  s.open_instance = fginst;
  // The close of the slot's earlier record may not have ended yet.
  s.grab_gate_shut = false;
}

bool ShutGrabGate(InstanceState& s, const FGInstance* fginst, CameraHandle* handle) {
  MutexLock gate(g_GrabGateMutex);
  if (s.open_instance != fginst || s.grab_gate_shut) return false;
  s.grab_gate_shut = true;
  gate.WaitUntil(g_GrabLeft, [&s]() KS_REQUIRES(g_GrabGateMutex) { return s.grabs_inside == 0; });
  s.acquisition_started = false;
  *handle = CameraHandleOf(s);
  StoreShared(s.camera_handle, CameraHandle{0});
  return true;
}

void EndClose(InstanceState& s, const FGInstance* fginst, bool completed) {
  MutexLock gate(g_GrabGateMutex);
  if (s.open_instance != fginst) return;
  if (completed) s.open_instance = nullptr;
  s.grab_gate_shut = false;
}

void SetAcquisitionStarted(InstanceState& s, bool started) {
  MutexLock gate(g_GrabGateMutex);
  s.acquisition_started = started;
}

bool AcquisitionStarted(const InstanceState& s) {
  MutexLock gate(g_GrabGateMutex);
  return s.acquisition_started;
}
