#include "ui/updater_app.h"

#include "ui/updater_dlg.h"

CUpdaterApp theApp;

CUpdaterApp::CUpdaterApp() = default;

CUpdaterApp::~CUpdaterApp() = default;

VELM_BEGIN_MESSAGE_MAP(CUpdaterApp, CWinApp)
VELM_ON_COMMAND(platform::ID_HELP, OnHelp)
VELM_END_MESSAGE_MAP(CWinApp)

platform::BOOL CUpdaterApp::InitInstance() {
    Enable3dControlsStatic();
    {
        CUpdaterDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
    }
    // The dialog is gone: leave no pointer to it behind.
    m_pMainWnd = nullptr;
    // No message loop of the application's own: the program ends with the dialog.
    return platform::FALSE;
}
