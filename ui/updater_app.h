#pragma once
// The application object: runs the main dialog as the main window and ends when it closes.

#include "platform/window.h"

class CUpdaterApp : public platform::CWinApp {
  public:
    CUpdaterApp();
    ~CUpdaterApp() override;
    platform::BOOL InitInstance() override;

    VELM_DECLARE_MESSAGE_MAP()
};

extern CUpdaterApp theApp;
