#pragma once
// The about box (layout 100), opened from the main dialog's system menu.

#include "platform/window.h"

class CAboutDlg : public platform::CDialog {
  public:
    CAboutDlg();
    ~CAboutDlg() override;

  protected:
    void DoDataExchange(platform::CDataExchange* pDX) override;

    VELM_DECLARE_MESSAGE_MAP()
};
