#pragma once
// An unattended update's progress for a person: the log's lines and the progress bar, redrawn in
// place on a terminal, as plain lines (every tenth) elsewhere.

#include <cstdio>
#include <string>

class ProgressDisplay {
  public:
    // Writes to out, which stays open while the display lives; nothing when not enabled.
    ProgressDisplay(std::FILE* out, bool terminal, bool enabled)
        : m_out(out), m_terminal(terminal), m_enabled(enabled) {}

    // The log's whole text now: what is new since the last call is shown. A log that no longer
    // starts with what was shown (Start clears it) is shown from its beginning.
    void Log(const std::string& text);
    // The bar's position, 0 to 100.
    void Progress(int percent);
    // Shows the log's last line and leaves the bar's line.
    void Finish();

  private:
    void ShowOpenLine();
    void DrawBar();
    void EraseBar();

    std::FILE* m_out;
    bool m_terminal;
    bool m_enabled;
    std::string m_shown;     // the log text taken so far
    std::string m_openLine;  // its last line, not yet shown
    int m_percent = -1;
    bool m_barDrawn = false;
};
