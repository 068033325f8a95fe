/*
 * Turns the engine's reports into events, choosing between Japanese and English texts held in the
 * code by the OEM code page. Every log line, from the catalog or from the code, adds its byte
 * length to a running count, so LogLength tells where a later report begins. A catalog report logs
 * only after its box has been closed. A sense report joins a stem, a detail and a closing
 * parenthesis, in both a box and a log line.
 */
#include "update/update_reporter.h"

#include "firmware/compatibility_checks.h"
#include "firmware/firmware_layout.h"
#include "platform/resources.h"
#include "resources/resource_ids.h"
#include "update/literal_texts.h"

using platform::UINT;

namespace {

// Each text ends in "(": the sense code ("asc " and the code) or the reason why there is none
// follows, then ")".
struct SenseReportTexts {
    // boxStem opens the box text and logStem the log line; logStem carries its own leading line
    // breaks.
    const char* boxStem;
    const char* caption;
    const char* logStem;
};

// One English set serves every variant; only the Japanese texts differ by variant.
constexpr SenseReportTexts ENGLISH_SENSE_TEXTS = {"Unexpected error  (", "Update stopped",
                                                  "\r\n  Unexpected error ("};

SenseReportTexts JapaneseSenseTexts(SenseReportVariant variant) {
    switch (variant) {
        case SenseReportVariant::Readiness:
            return {"予期していないエラーが発生しました．(", "不明なエラー",
                    "\n\r予期していないエラーが発生しました. ("};
        case SenseReportVariant::BufferRead:
            return {"予期しないエラー：バッファーリードエラー(", "バッファーリードエラー",
                    "\r\n予期しないエラー：バッファーリードエラー("};
        case SenseReportVariant::WriteBuffer:
            // WriteBuffer leaves the switch for the final return, which also serves any value the
            // cases do not name.
            break;
    }
    return {"予期しないエラー：write buffer command(", "buffer write error",
            "\r\n予期しないエラー：write buffer command("};
}

}  // namespace

bool UpdateReporter::UseJapaneseLiterals() const {
    // The qualified call reaches the free function of the same name, which takes the code page;
    // without the :: it would name this member again.
    return ::UseJapaneseLiterals(m_nOemCodePage);
}

void UpdateReporter::ReportMessage(UINT textId, UINT captionId, UINT logId) {
    ShowMessage(platform::LoadCatalogText(textId), platform::LoadCatalogText(captionId));
    // The line follows the box only once the person has closed it.
    AppendLogString(logId);
}

void UpdateReporter::AppendLogString(UINT id) {
    const std::string text = platform::LoadCatalogText(id);
    // Sizes are in bytes, so each multibyte Japanese character counts as more than one toward
    // LogLength.
    m_logLength += text.size();
    m_events.LogLine(id, text);
}

void UpdateReporter::AppendLogText(const std::string& text) {
    m_logLength += text.size();
    m_events.LogLine(0, text);
}

void UpdateReporter::ShowMessage(const std::string& text, const std::string& caption) {
    m_events.ShowMessage(text, caption);
}

void UpdateReporter::ReportText(const std::string& text, const std::string& caption) {
    ShowMessage(text, caption);
    // Only the log copy gets a leading CR LF, because log texts carry their own line breaks.
    AppendLogText("\r\n" + text);
}

void UpdateReporter::ReportFileOpenFailure(const std::string& path) {
    if (path.empty()) {
        ReportMessage(IDS_SELECT_FIRMWARE_FILE, IDS_FILE_OPEN_CAPTION,
                      IDS_LOG_SELECT_FIRMWARE_FILE);
        return;
    }
    const std::string tail = PathTail(path);
    if (UseJapaneseLiterals()) {
        ShowMessage("ファームウェアファイル：" + tail + "を開くことができませんでした．",
                    "ファイルオープンエラー");
        AppendLogText("\r\nファームウェアファイル : " + tail + " を開くことができませんでした");
    } else {
        ShowMessage("File " + tail + " open failure", "Error");
        AppendLogText("\r\n " + tail + " open failure");
    }
}

void UpdateReporter::ReportImproperFirmware(int result, const std::string& path) {
    // The two named results are handled before the range test; any other value below 0 or from
    // VENDOR_COUNT up reports nothing at all.
    if (result == CHECK_RESULT_OPEN_FAILED) {
        ReportFileOpenFailure(path);
        return;
    }
    if (result == CHECK_RESULT_HARDWARE_MISMATCH) {
        ReportMessage(IDS_IMPROPER_HARDWARE, IDS_IMPROPER_HARDWARE_CAPTION,
                      IDS_LOG_IMPROPER_HARDWARE);
        return;
    }
    if (result < 0 || result >= VENDOR_COUNT) {
        return;
    }
    // A vendor mismatch is only shown, never logged.
    const std::string tail = PathTail(path);
    // A result within range is a vendor index, so it picks the vendor name shown in the box.
    const std::string& vendor = g_strVendorNames[result];
    if (UseJapaneseLiterals()) {
        ShowMessage("ファームウェアファイル" + tail + "を書き込むことはできません．\r" + vendor +
                        "ドライブ用のファームウェアファイルをご使用下さい．",
                    "モデル名不一致");
    } else {
        ShowMessage(
            "Improper firmware file : " + tail + "\r\nPlease use firmware data for " + vendor,
            "Update stopped");
    }
}

void UpdateReporter::ReportSenseError(SenseReportVariant variant, const ScsiDrive& drive) {
    const SenseReportTexts texts =
        UseJapaneseLiterals() ? JapaneseSenseTexts(variant) : ENGLISH_SENSE_TEXTS;
    // A call that failed without status or sense leaves an earlier command's code behind: saying
    // that the command could not be sent is the truth, that code would not be.
    std::string detail;
    if (!drive.CallFailedWithoutSense()) {
        detail = "asc " + drive.SenseCode();
    } else {
        detail = UseJapaneseLiterals() ? "コマンドを送ることができませんでした"
                                       : "the command could not be sent";
    }
    // This closes the "(" that ends every stem, e.g. "Unexpected error  (" + "asc " + the code +
    // ")".
    detail += ")";
    ShowMessage(texts.boxStem + detail, texts.caption);
    AppendLogText(texts.logStem + detail);
}

void UpdateReporter::ShowAttention() {
    // The five lines are logged in this order, and none of them shows a box.
    for (UINT id : {IDS_ATTENTION_HEADING, IDS_ATTENTION_POWER, IDS_ATTENTION_APPLICATIONS,
                    IDS_ATTENTION_WINDOWS, IDS_ATTENTION_DISC}) {
        AppendLogString(id);
    }
}
