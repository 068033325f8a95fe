#pragma once
// The command line's face of the update engine: the log it gathers for the report and the --log
// file, the progress shown on standard error, and the text of the last box that was not a
// question. The question is answered yes: --yes was the person's answer.

#include <string>

#include "app/command_progress.h"
#include "update/update_events.h"

class CommandFace : public UpdateEvents {
  public:
    // progress outlives the face.
    explicit CommandFace(ProgressDisplay& progress) : m_progress(progress) {}

    // Forgets the last drive's log and box: called before each drive's Start.
    void StartDrive();
    // The log's whole text since the Start, as the dialog would show it.
    const std::string& Log() const { return m_log; }
    const std::string& LastBox() const { return m_lastBox; }

    void LogLine(platform::UINT id, const std::string& text) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool Confirm(const std::string& text, const std::string& caption) override;
    void SetProgress(int position) override;
    void AdvanceProgress(int step) override;
    void DriveIdentified(const std::string& identity, const std::string& revision) override;
    void UpdateEnded() override;

  private:
    ProgressDisplay& m_progress;
    std::string m_log;
    std::string m_lastBox;
    int m_position = 0;
};
