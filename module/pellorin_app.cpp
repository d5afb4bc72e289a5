#include "module/pellorin_app.h"

#include "camlib/camera_library.h"
#include "camlib/camera_table.h"

namespace {
constexpr MessageMapEntry kNoEntries[] = {{nullptr}};
constexpr uint32_t kModulePathSize = 260;
}  // namespace

const MessageMap CPellorinApp::messageMap = {&CWinApp::messageMap, kNoEntries};

CPellorinApp::CPellorinApp() : CWinApp(nullptr) {
  g_LibraryLoaded = 0;
}

CPellorinApp::~CPellorinApp() = default;

const MessageMap* CPellorinApp::GetMessageMap() const {
  return &messageMap;
}

bool CPellorinApp::InitInstance() {
  if (!g_LibraryLoaded) {
    if (LoadCameraLibrary() != kLibraryLoaded) return false;
    g_MessageLanguage = ReadMessageLanguage();
    g_Camera.CameraSdkInit(g_MessageLanguage);
    g_LibraryLoaded = 1;

    // One more reference on our own file, never given back: the module stays in the process
    // until it ends, whatever the host unloads.
    char own_path[kModulePathSize];
    if (platform::GetModuleFileName(m_hInstance, own_path, kModulePathSize) != 0) {
      platform::LoadLibrary(own_path);
    }
  }
  return CWinApp::InitInstance();
}

int CPellorinApp::ExitInstance() {
  if (g_LibraryLoaded) {
    g_LibraryLoaded = 0;
    FreeCameraLibrary();
  }
  return CWinApp::ExitInstance();
}
