#pragma once
// The window backend without a display: the scripted person acts, the transcript records, the
// terminal view draws. Everything runs on the toolkit's user-interface thread.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/action_source.h"
#include "platform/headless/terminal_view.h"
#include "platform/headless/transcript.h"
#include "platform/window/window_backend.h"

namespace platform::headless {

struct HeadlessOutputs {
    std::shared_ptr<std::ostream> transcript;  // null: no transcript
    std::shared_ptr<std::ostream> view;        // null: nothing drawn
    std::shared_ptr<std::ostream> errors;      // actions the dialog cannot take; never null
};

class HeadlessBackend : public WindowBackend {
  public:
    // Makes every thread end wake the user-interface thread (SetThreadEndObserver), for "wait"
    // and the last close, and shows a held request to end the program in the terminal view
    // (SetTerminationNoticeObserver); both observers stay, harmless, after the backend is gone.
    HeadlessBackend(std::unique_ptr<ActionSource> actions, HeadlessOutputs outputs);

    // A line for the person about the run, from outside the dialog. User-interface thread.
    void Announce(const std::string& text);

    void DialogCreated(const WindowObject& dialog) override;
    void DialogShown(const WindowObject& dialog) override;
    void DialogEnded(const WindowObject& dialog) override;
    void TextChanged(const WindowObject& window) override;
    void FieldTyped(const WindowObject& combo) override;
    void EnabledChanged(const WindowObject& window) override;
    void ListChanged(const WindowObject& combo, ListOp op, int position) override;
    void RangeChanged(const WindowObject& progress) override;
    void PositionChanged(const WindowObject& progress) override;
    void MenuItemAdded(const WindowObject& dialog, const MenuItem& item) override;

    void ShowMessageBox(const MessageBoxRequest& request, MessageBoxAnswer answer) override;
    void ShowFileDialog(const FileDialogRequest& request, FileDialogAnswer answer) override;
    IdleResult Idle() override;

  private:
    struct PendingBox {
        MessageBoxRequest request;
        MessageBoxAnswer answer;
    };
    struct OpenDialog {
        HWND window;
        bool answered = false;  // a dialog opened over another one was answered like a box
        bool closeSent = false;
    };

    // Answers like a person reading the next line: "ok"/"cancel" when it is one, else fallback.
    // Nullopt while no line has come yet.
    std::optional<int> NextAnswer(int fallback);
    bool TryAnswerBox();
    IdleResult CloseAtEnd(OpenDialog& top);
    void Perform(const Action& action, HWND dialog);
    // Clicks the action's button, or says why a person could not.
    void Click(const Action& action, HWND dialog);
    void Refuse(const Action& action, const std::string& why);

    std::unique_ptr<ActionSource> m_actions;
    HeadlessOutputs m_outputs;
    std::optional<Transcript> m_transcript;
    std::optional<TerminalView> m_view;
    std::vector<OpenDialog> m_dialogs;
    std::optional<PendingBox> m_box;
    std::optional<std::optional<std::string>> m_fileAnswer;  // set by open / open-cancel
    bool m_waiting = false;                                  // a "wait" is under way
};

}  // namespace platform::headless
