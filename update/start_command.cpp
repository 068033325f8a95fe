/*
 * Handles the dialog's Start command. It clears the log and the recorded outcome, compares the
 * version shown for the drive with the file's and asks for confirmation. It then raises
 * g_bUpdating and starts UpdateThreadProc on a detached thread. Equal versions end at once with an
 * already-updated outcome and message. When no thread can be created, the flag and the controls
 * are restored and a NoWorker stop is recorded.
 */
#include <string>

#include "platform/files.h"
#include "platform/threads.h"
#include "resources/resource_ids.h"
#include "ui/progress_log.h"
#include "ui/updater_dlg.h"
#include "update/update_outcome.h"
#include "update/update_state.h"
#include "update/update_worker.h"

using namespace platform;

namespace {

std::string ConfirmationText(const std::string& driveVersion, const std::string& fileVersion) {
    if (UseJapaneseLiterals()) {
        return "MRX-270をバージョン" + driveVersion + "から" + fileVersion + "に書き換えます";
    }
    return "Update firmware from " + driveVersion + " to " + fileVersion;
}

const char* ConfirmationCaption() {
    return UseJapaneseLiterals() ? "確認" : "Message";
}

}  // namespace

void CUpdaterDlg::OnStart() {
    // A Start while an update runs does nothing, not even clearing the log.
    if (g_bUpdating != 0) {
        return;
    }
    g_strLog.clear();
    ResetUpdateOutcome();
    const std::string driveVersion = m_lblDriveVersion.GetWindowText();
    const std::string fileVersion = m_lblFileVersion.GetWindowText();
    // Both versions are recorded before any return, so even an already-current or cancelled Start
    // leaves them in the outcome.
    g_UpdateOutcome.revisionBefore = driveVersion;
    g_UpdateOutcome.fileVersion = fileVersion;
    if (driveVersion == fileVersion) {
        DecideOutcome(UpdateResult::Current, UpdateReason::None);
        ReportMessage(IDS_ALREADY_UPDATED, IDS_ALREADY_UPDATED_CAPTION, IDS_LOG_ALREADY_UPDATED,
                      MB_OK);
        return;
    }
    const std::string text = ConfirmationText(driveVersion, fileVersion);
    // Cancel returns with the controls enabled and g_bUpdating still 0; the cleared log and
    // outcome stay cleared.
    if (MessageBox(text.c_str(), ConfirmationCaption(), MB_OKCANCEL) == IDCANCEL) {
        return;
    }
    EnableControlSet(FALSE);

    // Raised here, not only by the worker, so that a close command queued right behind this Start
    // cannot free the transfer buffers before the worker's first step.
    g_bUpdating = 1;
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, UpdateThreadProc, nullptr, 0, &threadId);
    if (thread != nullptr) {
        // The worker runs detached; nothing ever waits on its handle.
        CloseHandle(thread);
        return;
    }
    // Thread creation failed: the controls and the flag go back, so Start can be tried again.
    EnableControlSet(TRUE);
    g_bUpdating = 0;
    DecideStop(UpdateReason::NoWorker);
    const bool japanese = UseJapaneseLiterals();
    const std::string failure =
        japanese ? "スレッドを作成できないため，書き換えを開始できませんでした．"
                 : "The update could not be started: no worker thread could be created.";
    MessageBox(failure.c_str(), japanese ? "起動エラー" : "Update stopped", MB_OK);
    AppendLogText(("\r\n" + failure).c_str());
}
