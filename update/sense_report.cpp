#include <string>

#include "transport/sense_evaluation.h"
#include "ui/progress_log.h"
#include "ui/transport_objects.h"
#include "ui/updater_dlg.h"
#include "update/update_outcome.h"
#include "update/update_worker.h"

namespace {

// Each text ends in "(": the sense code ("asc " and the code) or the reason why there is none
// follows, then ")".
struct SenseReportTexts {
    const char* boxStem;
    const char* caption;
    const char* logStem;
};

constexpr SenseReportTexts ENGLISH_TEXTS = {"Unexpected error  (", "Update stopped",
                                            "\r\n  Unexpected error ("};

SenseReportTexts TextsFor(SenseReportVariant variant) {
    if (!UseJapaneseLiterals()) {
        return ENGLISH_TEXTS;
    }
    switch (variant) {
        case SenseReportVariant::Readiness:
            return {"予期していないエラーが発生しました．(", "不明なエラー",
                    "\n\r予期していないエラーが発生しました. ("};
        case SenseReportVariant::BufferRead:
            return {"予期しないエラー：バッファーリードエラー(", "バッファーリードエラー",
                    "\r\n予期しないエラー：バッファーリードエラー("};
        case SenseReportVariant::WriteBuffer:
            break;
    }
    return {"予期しないエラー：write buffer command(", "buffer write error",
            "\r\n予期しないエラー：write buffer command("};
}

// A call that failed without status or sense leaves an earlier command's code behind: saying
// that the command could not be sent is the truth, that code would not be.
std::string Detail() {
    if (!TheDrive().CallFailedWithoutSense()) {
        return "asc " + TheDrive().SenseCode();
    }
    return UseJapaneseLiterals() ? "コマンドを送ることができませんでした"
                                 : "the command could not be sent";
}

}  // namespace

void ReportSenseError(SenseReportVariant variant) {
    DecideStop(UpdateReason::DriveError);
    const SenseReportTexts texts = TextsFor(variant);
    const std::string detail = Detail() + ")";
    const std::string box = texts.boxStem + detail;
    g_pMainDlg->MessageBox(box.c_str(), texts.caption, platform::MB_OK);
    g_pMainDlg->AppendLogText((texts.logStem + detail).c_str());
}
