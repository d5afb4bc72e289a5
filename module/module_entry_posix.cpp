// The module's entry on POSIX systems: the application object is constructed by static
// initialisation, then attached; it is detached when the module is unloaded or the process ends.
// A failed attach leaves the module loaded with the library-loaded flag clear, so FGInit refuses.
#include "module/pellorin_app.h"

CPellorinApp theApp;

namespace {

struct ModuleEntry {
  ModuleEntry() {
    // Any address inside this module identifies it to the platform layer.
    theApp.m_hInstance = reinterpret_cast<platform::ModuleHandle>(&theApp);
    if (!theApp.InitInstance()) theApp.ExitInstance();
  }
  ~ModuleEntry() { theApp.ExitInstance(); }
};

// Defined after theApp in this file, so it is constructed after it and destroyed before it.
ModuleEntry g_ModuleEntry;

}  // namespace
