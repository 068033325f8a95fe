#pragma once
// The operations that report to the person, turned into the engine's events: catalog reports (a
// box, its caption, then a log line once the box is closed), log lines, and the reports of a file
// that cannot be opened, of a file that does not fit the drive and of a drive error. It counts
// the log text reported, so that an outcome can mark where its own report begins.

#include <cstddef>
#include <string>

#include "platform/types.h"
#include "transport/scsi_drive.h"
#include "update/update_events.h"

enum class SenseReportVariant { Readiness, BufferRead, WriteBuffer };

class UpdateReporter {
  public:
    // events outlive the reporter; oemCodePage picks the language of texts held in the code.
    UpdateReporter(UpdateEvents& events, platform::UINT oemCodePage)
        : m_events(events), m_nOemCodePage(oemCodePage) {}

    void ReportMessage(platform::UINT textId, platform::UINT captionId, platform::UINT logId);
    void AppendLogString(platform::UINT id);
    void AppendLogText(const std::string& text);
    // A box of text held in the code, with no log line.
    void ShowMessage(const std::string& text, const std::string& caption);
    // A box of text held in the code, then the same text as a log line of its own.
    void ReportText(const std::string& text, const std::string& caption);
    // The empty path (no file chosen) asks for a file; any other names the file by its tail.
    void ReportFileOpenFailure(const std::string& path);
    // result is a check's: CHECK_RESULT_OPEN_FAILED, CHECK_RESULT_HARDWARE_MISMATCH or the index
    // of the vendor whose file is needed (shown, never logged).
    void ReportImproperFirmware(int result, const std::string& path);
    // One box and one log line that carry the drive's last sense code, or say that the command
    // could not be sent when its call failed without one.
    void ReportSenseError(SenseReportVariant variant, const ScsiDrive& drive);
    // The five attention lines that open the log.
    void ShowAttention();

    bool UseJapaneseLiterals() const;
    // Bytes of log text reported so far.
    std::size_t LogLength() const { return m_logLength; }

  private:
    UpdateEvents& m_events;
    platform::UINT m_nOemCodePage;
    std::size_t m_logLength = 0;
};
