// The dialog's face of the update engine: each event becomes the window operation the person sees.

#include "platform/termination.h"
#include "ui/updater_dlg.h"

using namespace platform;

void CUpdaterDlg::AppendLogText(const std::string& text) {
    m_strLog += text;
    m_edtLog.SetWindowText(m_strLog.c_str());
}

void CUpdaterDlg::LogLine(UINT /*id*/, const std::string& text) {
    AppendLogText(text);
}

void CUpdaterDlg::ShowMessage(const std::string& text, const std::string& caption) {
    MessageBox(text.c_str(), caption.c_str(), MB_OK);
}

bool CUpdaterDlg::Confirm(const std::string& text, const std::string& caption) {
    return MessageBox(text.c_str(), caption.c_str(), MB_OKCANCEL) != IDCANCEL;
}

void CUpdaterDlg::SetProgress(int position) {
    m_ctlProgress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CUpdaterDlg::AdvanceProgress(int step) {
    m_ctlProgress.SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(step), 0);
}

// Rewrites the updated drive's list item and the drive-version label from what it answered.
void CUpdaterDlg::DriveIdentified(const std::string& identity, const std::string& revision) {
    const LRESULT position = m_cmbDrive.SendMessage(CB_GETCURSEL);
    m_cmbDrive.SendMessage(CB_DELETESTRING, static_cast<WPARAM>(position));
    const std::string entry = std::string{m_cUpdatingLetter, ':', ' '} + identity;
    m_cmbDrive.SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(position),
                           reinterpret_cast<LPARAM>(entry.c_str()));
    m_cmbDrive.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(position));
    m_lblDriveVersion.SetWindowText(revision.c_str());
}

void CUpdaterDlg::UpdateEnded() {
    EnableControlSet(TRUE);
    // The person has seen the end of the update: a request to end the program that came while it
    // ran ends it now.
    platform::ReleaseTermination();
}
