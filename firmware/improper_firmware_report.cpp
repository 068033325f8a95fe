/*
 * Turns a compatibility check's result into what the user sees. An open failure and a hardware
 * mismatch go to their own reports. A vendor index names the needed edition in a Japanese or
 * English message box, and any other value shows nothing.
 */
#include <string>

#include "firmware/compatibility_checks.h"
#include "firmware/firmware_layout.h"
#include "resources/resource_ids.h"
#include "ui/progress_log.h"
#include "ui/updater_dlg.h"

void CUpdaterDlg::ReportImproperFirmware(int result, const char* path) {
    if (result == CHECK_RESULT_OPEN_FAILED) {
        ReportFileOpenFailure(path);
        return;
    }
    if (result == CHECK_RESULT_HARDWARE_MISMATCH) {
        ReportMessage(IDS_IMPROPER_HARDWARE, IDS_IMPROPER_HARDWARE_CAPTION,
                      IDS_LOG_IMPROPER_HARDWARE, platform::MB_OK);
        return;
    }
    // CHECK_RESULT_FITS and every other value outside the vendor table end here silently; the
    // check also keeps the table index in bounds.
    if (result < 0 || result >= VENDOR_COUNT) {
        return;
    }
    // A vendor mismatch is only shown, never logged.
    const std::string tail = PathTail(path != nullptr ? path : "");
    const std::string& vendor = g_strVendorNames[result];
    if (UseJapaneseLiterals()) {
        const std::string text = "ファームウェアファイル" + tail +
                                 "を書き込むことはできません．\r" + vendor +
                                 "ドライブ用のファームウェアファイルをご使用下さい．";
        MessageBox(text.c_str(), "モデル名不一致", platform::MB_OK);
    } else {
        const std::string text =
            "Improper firmware file : " + tail + "\r\nPlease use firmware data for " + vendor;
        MessageBox(text.c_str(), "Update stopped", platform::MB_OK);
    }
}
