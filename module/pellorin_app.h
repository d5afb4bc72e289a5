// The module's application object: loads the camera library when the module is attached to a
// process and frees it when the module is detached.
#pragma once

#include "module/win_app.h"

class CPellorinApp : public CWinApp {
 public:
  CPellorinApp();
  ~CPellorinApp() override;

  const MessageMap* GetMessageMap() const override;
  bool InitInstance() override;
  int ExitInstance() override;

 protected:
  static const MessageMap messageMap;  // empty, chained to CWinApp's
};

// The one application object, defined with the module entry.
extern CPellorinApp theApp;
