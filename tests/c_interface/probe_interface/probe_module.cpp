// The runtime tests' fake interface as a module file the C interface loads by name
// (hAcqCapiProbe, hAcqCapiProbexl), with what it saw and how it answers reachable by name, so
// that a test can set a grab's images and read the maximum delay a slot received.
#include "tests/runtime/fake_interface.h"

#if defined(_WIN32)
#define KS_PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define KS_PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

KS_PROBE_EXPORT Herror FGInit(Hproc_handle proc_id, FGClass* fg_class) {
  fake::Reset();
  return fake::Init(proc_id, fg_class);
}

KS_PROBE_EXPORT fake::Behaviour* KsProbeBehaviour() {
  return &fake::behaviour();
}

KS_PROBE_EXPORT fake::Seen* KsProbeSeen() {
  return &fake::seen();
}

KS_PROBE_EXPORT int32_t KsProbeGrabsWaiting() {
  return fake::GrabsWaiting();
}
