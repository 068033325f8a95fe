#pragma once
// The dialog drawn for a person in a terminal: the whole dialog when it is shown, then only what
// changes (the log's new lines, labels, the list, the progress bar, each box and its answer).

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "platform/window/window_backend.h"

namespace platform::headless {

class TerminalView {
  public:
    // Draws on out, which must outlive the view. User-interface thread.
    explicit TerminalView(std::ostream& out) : m_out(out) {}

    void DialogShown(const WindowObject& dialog);
    void DialogEnded(const WindowObject& dialog);
    void TextChanged(const WindowObject& window);
    void EnabledChanged(const WindowObject& window);
    void ListChanged(const WindowObject& combo, ListOp op, int position);
    void PositionChanged(const WindowObject& progress);
    void Box(const MessageBoxRequest& request, int answer);
    void FileDialog(const std::optional<std::string>& path);
    // A line about the run itself (e.g. what the scripted person does).
    void Note(const std::string& text);

  private:
    bool IsShown(const WindowObject& control) const;
    void Line(const std::string& text);
    void Log(const WindowObject& edit);
    std::string Bar(const WindowObject& progress);

    std::ostream& m_out;
    std::map<const WindowObject*, std::string> m_logShown;  // what of each log is on screen
    std::map<const WindowObject*, int> m_percentShown;
    std::set<const WindowObject*> m_shownDialogs;
    bool m_inLogLine = false;  // the log's last piece left its line open
    bool m_brokeLogLine = false;
};

}  // namespace platform::headless
