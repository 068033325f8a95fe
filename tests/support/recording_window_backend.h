#pragma once
// A window backend for in-process tests of dialogs: it writes one line per thing a person would
// see, answers message boxes and file dialogs, and runs the test's steps on the user-interface
// thread whenever a modal loop is idle. With no step left it closes the innermost dialog, as a
// person would.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window_backend.h"

namespace testsupport {

class RecordingWindowBackend : public platform::WindowBackend {
  public:
    // Installs the one recording backend of the process on first use and clears it.
    static RecordingWindowBackend& Install();

    void Clear();
    // Runs step on the user-interface thread at the next idle turn of a modal loop.
    void Then(std::function<void()> step);
    // Answers for the next message boxes, in order; without one a box is answered OK.
    void AnswerBoxes(std::vector<int> answers);
    // Runs step while the next box whose text holds textPart is shown, before it is answered: what
    // shows the box (a worker, say) waits meanwhile.
    void WhileBoxShows(std::string textPart, std::function<void()> step);
    // The answer of the next file dialogs: a path, or nullopt for cancel (the default).
    void AnswerFileDialog(std::optional<std::string> path);

    // The innermost open dialog; null when none is open.
    platform::HWND OpenDialog() const;
    // Everything seen so far, one line each, such as "box Error|File x open failure|0".
    const std::vector<std::string>& Events() const { return m_events; }
    // The lines that start with prefix, in order.
    std::vector<std::string> EventsStartingWith(const std::string& prefix) const;
    // Every file dialog asked for so far, with its settings.
    const std::vector<platform::FileDialogRequest>& FileDialogRequests() const {
        return m_fileDialogRequests;
    }

    void DialogCreated(const platform::WindowObject& dialog) override;
    void DialogEnded(const platform::WindowObject& dialog) override;
    void TextChanged(const platform::WindowObject& window) override;
    void EnabledChanged(const platform::WindowObject& window) override;
    void ListChanged(const platform::WindowObject& combo, platform::ListOp op,
                     int position) override;
    void RangeChanged(const platform::WindowObject& progress) override;
    void PositionChanged(const platform::WindowObject& progress) override;
    void MenuItemAdded(const platform::WindowObject& dialog,
                       const platform::MenuItem& item) override;
    void IconDrawn(const platform::WindowObject& window, int x, int y,
                   const platform::IconObject& icon) override;
    void ShowMessageBox(const platform::MessageBoxRequest& request,
                        platform::MessageBoxAnswer answer) override;
    void ShowFileDialog(const platform::FileDialogRequest& request,
                        platform::FileDialogAnswer answer) override;
    platform::IdleResult Idle() override;

  private:
    static constexpr int kMaxRefusedCloses = 100;

    std::vector<std::string> m_events;
    std::vector<platform::FileDialogRequest> m_fileDialogRequests;
    std::deque<std::function<void()>> m_steps;
    std::deque<int> m_boxAnswers;
    std::string m_heldBoxText;
    std::function<void()> m_whileBoxShows;
    std::optional<std::string> m_filePath;
    std::vector<platform::HWND> m_openDialogs;
    int m_refusedCloses = 0;
};

}  // namespace testsupport
