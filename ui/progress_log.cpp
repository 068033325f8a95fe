/*
 * Reports through the dialog's log and message boxes: catalog texts by id, a file-open failure
 * naming the path's last twelve bytes, and the attention lines. Each report appends to the global
 * log text and then shows all of it in the log edit.
 */
#include "ui/progress_log.h"

#include "platform/window.h"
#include "resources/resource_ids.h"
#include "ui/updater_dlg.h"

using platform::UINT;

std::string g_strLog;
UINT g_nOemCodePage = 0;

namespace {

constexpr std::size_t PATH_TAIL_BYTES = 12;

}  // namespace

// A 19-byte path C:\dir\ABCD1234.bin keeps its last 12 bytes, ABCD1234.bin.
std::string PathTail(const std::string& path) {
    // Counted in bytes: a cut through a multi-byte character keeps only its later bytes.
    if (path.size() <= PATH_TAIL_BYTES) {
        return path;
    }
    return path.substr(path.size() - PATH_TAIL_BYTES);
}

void CUpdaterDlg::ReportMessage(UINT textId, UINT captionId, UINT logId, UINT style) {
    const std::string text = platform::LoadCatalogText(textId);
    const std::string caption = platform::LoadCatalogText(captionId);
    MessageBox(text.c_str(), caption.c_str(), style);
    // The line follows the box only once the person has closed it.
    AppendLogString(logId);
}

void CUpdaterDlg::AppendLogString(UINT id) {
    AppendLogText(platform::LoadCatalogText(id).c_str());
}

// A null text adds nothing but still refreshes the control with the whole log.
void CUpdaterDlg::AppendLogText(const char* text) {
    if (text != nullptr) {
        g_strLog += text;
    }
    m_edtLog.SetWindowText(g_strLog.c_str());
}

void CUpdaterDlg::ReportFileOpenFailure(const char* path) {
    const std::string copy = path != nullptr ? path : "";
    // A null or empty path falls back to asking the person to select a firmware file.
    if (copy.empty()) {
        ReportMessage(IDS_SELECT_FIRMWARE_FILE, IDS_FILE_OPEN_CAPTION, IDS_LOG_SELECT_FIRMWARE_FILE,
                      platform::MB_OK);
        return;
    }
    const std::string tail = PathTail(copy);
    // Texts held in the code are Japanese when the OEM code page is 932, English otherwise.
    if (UseJapaneseLiterals()) {
        MessageBox(("ファームウェアファイル：" + tail + "を開くことができませんでした．").c_str(),
                   "ファイルオープンエラー", platform::MB_OK);
        AppendLogText(
            ("\r\nファームウェアファイル : " + tail + " を開くことができませんでした").c_str());
    } else {
        MessageBox(("File " + tail + " open failure").c_str(), "Error", platform::MB_OK);
        AppendLogText(("\r\n " + tail + " open failure").c_str());
    }
}

void CUpdaterDlg::ShowAttention() {
    for (UINT id : {IDS_ATTENTION_HEADING, IDS_ATTENTION_POWER, IDS_ATTENTION_APPLICATIONS,
                    IDS_ATTENTION_WINDOWS, IDS_ATTENTION_DISC}) {
        AppendLogString(id);
    }
}
