#include <string>

#include "transport/sense_evaluation.h"
#include "ui/progress_log.h"
#include "ui/updater_dlg.h"
#include "update/update_worker.h"

namespace {

struct SenseReportTexts {
    const char* boxPrefix;
    const char* caption;
    const char* logPrefix;
};

constexpr SenseReportTexts ENGLISH_TEXTS = {"Unexpected error  (asc ", "Update stopped",
                                            "\r\n  Unexpected error (asc "};

SenseReportTexts TextsFor(SenseReportVariant variant) {
    if (!UseJapaneseLiterals()) {
        return ENGLISH_TEXTS;
    }
    switch (variant) {
        case SenseReportVariant::Readiness:
            return {"予期していないエラーが発生しました．(asc ", "不明なエラー",
                    "\n\r予期していないエラーが発生しました. (asc "};
        case SenseReportVariant::BufferRead:
            return {"予期しないエラー：バッファーリードエラー(asc ", "バッファーリードエラー",
                    "\r\n予期しないエラー：バッファーリードエラー(asc "};
        case SenseReportVariant::WriteBuffer:
            break;
    }
    return {"予期しないエラー：write buffer command(asc ", "buffer write error",
            "\r\n予期しないエラー：write buffer command(asc "};
}

}  // namespace

void ReportSenseError(SenseReportVariant variant) {
    const SenseReportTexts texts = TextsFor(variant);
    const std::string box = texts.boxPrefix + g_strSenseCode + ")";
    g_pMainDlg->MessageBox(box.c_str(), texts.caption, platform::MB_OK);
    g_strLog += texts.logPrefix + g_strSenseCode + ")";
    g_pMainDlg->m_edtLog.SetWindowText(g_strLog.c_str());
}
