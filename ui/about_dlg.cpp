#include "ui/about_dlg.h"

#include "resources/resource_ids.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(platform::CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

// No handlers of its own: OK, Escape and the close command keep the dialog class's handling.
const platform::MessageMap* CAboutDlg::GetMessageMap() const {
    return GetThisMessageMap();
}

const platform::MessageMap* CAboutDlg::GetThisMessageMap() {
    static const platform::MessageMap map{CDialog::GetThisMessageMap(), {}};
    return &map;
}
