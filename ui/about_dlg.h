#pragma once
// The about box (layout 100), opened from the main dialog's system menu. It has no handlers of its
// own: OK, Escape and the close command keep the dialog class's handling.

#include "platform/window.h"

class CAboutDlg : public platform::CDialog {
  public:
    CAboutDlg();
};
