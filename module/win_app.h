// A minimal stand-in for the application framework's application class: what the module's
// application object derives from and what the module entry drives.
#pragma once

#include "platform/platform.h"

struct MessageMapEntry {
  const void* handler;
};

struct MessageMap {
  const MessageMap* base;  // chained to the base class's map
  const MessageMapEntry* entries;
};

class CWinApp {
 public:
  explicit CWinApp(const char* app_name = nullptr) : m_pszAppName(app_name) {}
  virtual ~CWinApp() = default;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual const MessageMap* GetMessageMap() const { return &messageMap; }
  virtual bool InitInstance() { return true; }
  virtual int ExitInstance() { return 0; }

  const char* m_pszAppName;
  platform::ModuleHandle m_hInstance = nullptr;  // set by the module entry

 protected:
  static const MessageMap messageMap;
};
