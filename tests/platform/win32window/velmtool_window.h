#pragma once
// velmtool.exe run as a person runs it on Windows, in a folder of its own, and its windows as
// another program sees them: found by their owner and class, read and driven by messages.

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace wintest {

// Polls until done() holds or a generous time has passed; returns done()'s last answer.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(60));

// The text of a window (any process) as UTF-8.
std::string WindowText(HWND window);
// The window's text through WM_GETTEXT, which a control answers with its own text.
std::string ControlText(HWND dialog, int id);
// A file name of the wide world as UTF-8 and back.
std::wstring Wide(const std::string& utf8);

class VelmtoolRun {
  public:
    // Starts program in folder with the variables added to (or, with an empty value, removed
    // from) this process's environment. Started() tells whether it runs.
    VelmtoolRun(const std::filesystem::path& program, const std::filesystem::path& folder,
                const std::vector<std::pair<std::wstring, std::wstring>>& variables);
    // Ends the program if it still runs.
    ~VelmtoolRun();
    VelmtoolRun(const VelmtoolRun&) = delete;
    VelmtoolRun& operator=(const VelmtoolRun&) = delete;

    bool Started() const { return m_process.hProcess != nullptr; }
    // The program's visible dialog that has no owner (its main window), or null.
    HWND MainDialog() const;
    // A visible dialog-class window of the program owned by owner (a message box or the about
    // box), or null.
    HWND OwnedDialog(HWND owner) const;
    // Waits for the program's end; its exit code, or -1 when it did not end in time.
    int WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(60));

  private:
    std::vector<HWND> VisibleDialogs() const;

    PROCESS_INFORMATION m_process{};
};

}  // namespace wintest
