// The fake interface as a loadable module. FGInit answers the status that the environment
// variable KS_FAKE_INIT_STATUS names, 2 without it.
#include <cstdlib>

#include "tests/runtime/fake_interface.h"

#if defined(_WIN32)
#define KS_FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define KS_FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

KS_FAKE_EXPORT Herror FGInit(Hproc_handle proc_id, FGClass* fg_class) {
  fake::Reset();
  if (const char* status = std::getenv("KS_FAKE_INIT_STATUS")) {
    fake::behaviour().init_status = std::atoi(status);
  }
  return fake::Init(proc_id, fg_class);
}
