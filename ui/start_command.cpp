// The Start button: the engine compares and asks; the dialog then gives the update a thread.

#include "platform/threads.h"
#include "ui/updater_dlg.h"
#include "update/literal_texts.h"

using namespace platform;

void CUpdaterDlg::OnStart() {
    if (!m_Engine || m_Engine->IsUpdating()) {
        return;
    }
    m_strLog.clear();
    UpdateRequest request;
    request.driveVersion = m_lblDriveVersion.GetWindowText();
    request.fileVersion = m_lblFileVersion.GetWindowText();
    request.oemCodePage = m_nOemCodePage;
    if (!m_Engine->OnStart(request)) {
        return;
    }
    EnableControlSet(FALSE);

    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, UpdateWorker, this, 0, &threadId);
    if (thread != nullptr) {
        // The worker runs detached; nothing ever waits on its handle.
        CloseHandle(thread);
        return;
    }
    EnableControlSet(TRUE);
    m_Engine->StartAbandoned();
    const bool japanese = UseJapaneseLiterals(m_nOemCodePage);
    const std::string failure =
        japanese ? "スレッドを作成できないため，書き換えを開始できませんでした．"
                 : "The update could not be started: no worker thread could be created.";
    Reporter().ReportText(failure, japanese ? "起動エラー" : "Update stopped");
}

// The drive and the file are read from the controls by the worker itself: its first window
// operation waits for the Start command to have returned, so the run begins in the same order
// every time.
DWORD CUpdaterDlg::UpdateWorker(void* parameter) {
    CUpdaterDlg& dialog = *static_cast<CUpdaterDlg*>(parameter);
    UpdateTarget target;
    // No selected item (typed text, or no drive listed) names no drive.
    const LRESULT position = dialog.m_cmbDrive.SendMessage(CB_GETCURSEL);
    if (position >= 0 && position < static_cast<LRESULT>(protocol::DRIVE_LIST_ENTRIES)) {
        target.drive = dialog.m_DriveList[static_cast<std::size_t>(position)];
        dialog.m_cUpdatingLetter =
            static_cast<char>((*target.drive)[protocol::ENTRY_LETTER_OFFSET]);
    }
    target.filePath = dialog.m_edtFilePath.GetWindowText();
    dialog.m_Engine->UpdateThreadProc(target);
    return 0;
}
