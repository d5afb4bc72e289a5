// The module's entry on Windows, standing where the application framework's DLL entry stands:
// static initialisation constructs the application object before the system's attach
// notification; attaching runs InitInstance, and a false answer runs ExitInstance and fails the
// load, so LoadLibrary of the module fails and the host never calls FGInit. Detaching runs
// ExitInstance.
#include "module/pellorin_app.h"
#include "platform/win32/windows_api.h"

CPellorinApp theApp;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // The instance handle names this module's file to GetModuleFileNameA.
      theApp.m_hInstance = instance;
      if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return FALSE;
      }
      return TRUE;
    case DLL_PROCESS_DETACH:
      theApp.ExitInstance();
      return TRUE;
    default:
      return TRUE;
  }
}
