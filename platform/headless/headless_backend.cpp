/*
 * Plays the person at the keyboard for the window layer without a screen. The layer reports
 * dialogs, texts, lists and progress through the notification methods, which copy them to the
 * optional transcript and view. m_dialogs keeps the open dialogs in creation order, and the last
 * one is the one acted on. Message boxes and file dialogs are answered from the action source.
 * Idle, called on the user-interface thread, takes one step at a time: a pending box, then a
 * dialog over the main one, then a held wait, then the next action or, once the actions end,
 * closing the dialog.
 */
#include "platform/headless/headless_backend.h"

#include <filesystem>

#include "platform/termination.h"
#include "platform/threads.h"
#include "platform/window/ui_thread.h"

namespace platform::headless {
namespace {

std::string ActionText(const Action& action) {
    // Echoes an action as its word plus the argument it carries, for the view and for Refuse's
    // messages: Select with number 3 reads as the word followed by 3.
    switch (action.word.gesture) {
        case Gesture::Select:
        case Gesture::AnyCommand:
            return action.word.word + " " + std::to_string(action.number);
        case Gesture::Type:
        case Gesture::OpenFile:
            return action.word.word + " " + action.text;
        default:
            return action.word.word;
    }
}

// What a file dialog hands back: a full path, as a real one would.
std::string FullPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    // When the path cannot be made absolute, it is handed back as typed.
    return error ? path : full.string();
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::unique_ptr<ActionSource> actions, HeadlessOutputs outputs)
    : m_actions(std::move(actions)), m_outputs(std::move(outputs)) {
    // The transcript and view are made only for the outputs given, and every notification below
    // checks them before use.
    if (m_outputs.transcript) {
        m_transcript.emplace(*m_outputs.transcript);
    }
    if (m_outputs.view) {
        m_view.emplace(*m_outputs.view);
    }
    // A thread that ends wakes the user-interface thread, so an Idle waiting on RunningThreadCount
    // runs again.
    SetThreadEndObserver([] { WakeUiThread(); });
    // A request to end the program held during an update is told in the terminal as well, on the
    // user-interface thread, by whichever headless backend is installed then.
    SetTerminationNoticeObserver([](const std::string& notice) {
        // The lambda holds no pointer to this backend; the backend is looked up only when the
        // posted call runs.
        ui::Post([notice] {
            if (auto* backend = dynamic_cast<HeadlessBackend*>(GetWindowBackend())) {
                backend->Announce(notice);
            }
        });
    });
}

void HeadlessBackend::Announce(const std::string& text) {
    if (m_view) {
        m_view->Note(text);
    }
}

void HeadlessBackend::DialogCreated(const WindowObject& dialog) {
    // Pushed last, so the newest dialog is the one Idle acts on. DialogEnded removes it by address
    // wherever it stands.
    m_dialogs.push_back(OpenDialog{const_cast<HWND>(&dialog)});
    if (m_transcript) {
        m_transcript->Dialog(dialog.id);
    }
}

void HeadlessBackend::DialogShown(const WindowObject& dialog) {
    if (m_view) {
        m_view->DialogShown(dialog);
    }
}

void HeadlessBackend::DialogEnded(const WindowObject& dialog) {
    std::erase_if(m_dialogs, [&](const OpenDialog& open) { return open.window == &dialog; });
    if (m_transcript) {
        m_transcript->End(dialog.id, dialog.result);
    }
    if (m_view) {
        m_view->DialogEnded(dialog);
    }
}

void HeadlessBackend::TextChanged(const WindowObject& window) {
    if (m_transcript) {
        m_transcript->Text(window.id, window.text);
    }
    if (m_view) {
        m_view->TextChanged(window);
    }
}

// Typing sets the field's text on screen as SetWindowTextA would, so it is recorded alike.
void HeadlessBackend::FieldTyped(const WindowObject& combo) {
    TextChanged(combo);
}

void HeadlessBackend::EnabledChanged(const WindowObject& window) {
    if (m_transcript) {
        m_transcript->Enable(window.id, window.enabled);
    }
    if (m_view) {
        m_view->EnabledChanged(window);
    }
}

void HeadlessBackend::ListChanged(const WindowObject& combo, ListOp op, int position) {
    if (m_transcript) {
        switch (op) {
            case ListOp::Reset:
                m_transcript->ListReset();
                break;
            case ListOp::Insert:
                // Reads the item at position, so the layer must have inserted it before notifying.
                m_transcript->ListInsert(position, combo.items[position]);
                break;
            case ListOp::Delete:
                m_transcript->ListDelete(position);
                break;
            case ListOp::Select:
                m_transcript->ListSelect(position);
                break;
        }
    }
    if (m_view) {
        m_view->ListChanged(combo, op, position);
    }
}

void HeadlessBackend::RangeChanged(const WindowObject& progress) {
    // Range changes and menu items go to the transcript only; the view is not told of them.
    if (m_transcript) {
        m_transcript->Range(progress.rangeLow, progress.rangeHigh);
    }
}

void HeadlessBackend::PositionChanged(const WindowObject& progress) {
    if (m_transcript) {
        m_transcript->Progress(progress.position);
    }
    if (m_view) {
        m_view->PositionChanged(progress);
    }
}

void HeadlessBackend::MenuItemAdded(const WindowObject&, const MenuItem& item) {
    if (m_transcript) {
        m_transcript->Menu(item.command, item.text);
    }
}

void HeadlessBackend::ShowMessageBox(const MessageBoxRequest& request, MessageBoxAnswer answer) {
    // One box at a time: it waits in m_box until an action answers it, either here at once or on a
    // later Idle.
    m_box = PendingBox{request, std::move(answer)};
    TryAnswerBox();
}

void HeadlessBackend::ShowFileDialog(const FileDialogRequest&, FileDialogAnswer answer) {
    // The file dialog only opens for "open PATH" or "open-cancel"; anything else cancels it.
    std::optional<std::string> path;
    // m_fileAnswer has a value only while Perform clicks for a file action. The dialog is answered
    // within that click, which lets Perform clear it right after.
    if (m_fileAnswer.has_value()) {
        path = *m_fileAnswer;
        m_fileAnswer.reset();
    }
    if (m_transcript) {
        m_transcript->FileDialog(path);
    }
    if (m_view) {
        m_view->FileDialog(path);
    }
    answer(path);
}

std::optional<int> HeadlessBackend::NextAnswer(int fallback) {
    Action next;
    // Pending gives no answer, so the caller waits; at End the fallback is used.
    switch (m_actions->Peek(next)) {
        case ActionSource::State::Pending:
            return std::nullopt;
        case ActionSource::State::End:
            return fallback;
        case ActionSource::State::Ready:
            break;
    }
    // Only OK and Cancel are taken. Any other action stays for the dialog and the box gets the
    // fallback, so an OK/Cancel box followed by a click is cancelled.
    if (next.word.gesture == Gesture::Ok || next.word.gesture == Gesture::Cancel) {
        m_actions->Take();
        return next.word.gesture == Gesture::Ok ? IDOK : IDCANCEL;
    }
    return fallback;
}

bool HeadlessBackend::TryAnswerBox() {
    if (!m_box) {
        return false;
    }
    // The low four bits of the type pick the buttons. Only MB_OKCANCEL counts as offering Cancel,
    // so its fallback is IDCANCEL, and every other box falls back to IDOK.
    const bool offersCancel = (m_box->request.type & 0xF) == MB_OKCANCEL;
    std::optional<int> answer = NextAnswer(offersCancel ? IDCANCEL : IDOK);
    if (!answer) {
        return false;
    }
    // A box without a Cancel button is closed with OK whatever the person presses.
    const int given = offersCancel ? *answer : IDOK;
    // m_box is emptied before the callback, which may open another box.
    PendingBox box = std::move(*m_box);
    m_box.reset();
    if (m_transcript) {
        m_transcript->Box(box.request.caption, box.request.text, box.request.type, given);
    }
    if (m_view) {
        m_view->Box(box.request, given);
    }
    box.answer(given);
    return true;
}

IdleResult HeadlessBackend::Idle() {
    // A pending box holds back every other step until it is answered.
    if (m_box) {
        return TryAnswerBox() ? IdleResult::Again : IdleResult::Wait;
    }
    if (m_dialogs.empty()) {
        return IdleResult::Wait;
    }
    const HWND top = m_dialogs.back().window;
    // A dialog opened over the main one is answered like a message box.
    if (m_dialogs.size() > 1 && !m_dialogs.back().answered) {
        std::optional<int> answer = NextAnswer(IDOK);
        if (!answer) {
            return IdleResult::Wait;
        }
        m_dialogs.back().answered = true;
        HWND okButton = GetDlgItem(top, IDOK);
        if (*answer == IDCANCEL || !ClickButton(okButton)) {
            SendCancelCommand(top);
        }
        return IdleResult::Again;
    }
    // Set by a wait action: later actions are held until RunningThreadCount reaches 0.
    if (m_waiting) {
        if (RunningThreadCount() > 0) {
            return IdleResult::Wait;
        }
        m_waiting = false;
    }
    Action next;
    switch (m_actions->Peek(next)) {
        case ActionSource::State::Pending:
            return IdleResult::Wait;
        case ActionSource::State::End:
            return CloseAtEnd(m_dialogs.back());
        case ActionSource::State::Ready:
            break;
    }
    // Taken before Perform, because Perform may open a message box at once, and that box's
    // NextAnswer must see the following action rather than this one.
    m_actions->Take();
    Perform(next, top);
    return IdleResult::Again;
}

IdleResult HeadlessBackend::CloseAtEnd(OpenDialog& top) {
    // The person waits for the threads the dialog started to end, then closes it.
    if (RunningThreadCount() > 0) {
        return IdleResult::Wait;
    }
    const HWND dialog = top.window;
    // The first pass sends the close command and returns. A dialog that closes leaves m_dialogs,
    // and the one below it gets a pass of its own.
    if (!top.closeSent) {
        top.closeSent = true;
        if (m_view) {
            m_view->Note("close");
        }
        SendCancelCommand(dialog);
        return IdleResult::Again;
    }
    *m_outputs.errors << "the dialog stayed open after the last action and its close command; "
                         "ending it\n"
                      << std::flush;
    // On a later pass, a dialog still open is ended directly when its attached object is a
    // CDialog; otherwise nothing more is done here.
    if (auto* modal = dynamic_cast<CDialog*>(dialog->attached)) {
        modal->EndDialog(IDCANCEL);
    }
    return IdleResult::Again;
}

void HeadlessBackend::Refuse(const Action& action, const std::string& why) {
    // action.line comes from the script or stream, so the message points at the line that asked.
    // The same text goes to errors and to the view.
    const std::string line = "line " + std::to_string(action.line) + ": " + ActionText(action) +
                             ": " + why + "; nothing happens";
    *m_outputs.errors << line << '\n' << std::flush;
    if (m_view) {
        m_view->Note(line);
    }
}

void HeadlessBackend::Perform(const Action& action, HWND dialog) {
    if (m_view) {
        m_view->Note(ActionText(action));
    }
    const ScriptWord& word = action.word;
    switch (word.gesture) {
        case Gesture::Select:
        case Gesture::Type: {
            HWND list = GetDlgItem(dialog, word.control);
            // Select and Type need an enabled combo box. A failed SelectItem is reported with the
            // list's item count.
            if (list == nullptr || list->kind != WindowKind::ComboBox) {
                Refuse(action, "the dialog has no " + word.controlName);
            } else if (!list->enabled) {
                Refuse(action, "the " + word.controlName + " is disabled");
            } else if (word.gesture == Gesture::Type) {
                TypeText(list, action.text);
            } else if (!SelectItem(list, static_cast<int>(action.number))) {
                Refuse(action, "the " + word.controlName + " has " +
                                   std::to_string(list->items.size()) + " items");
            }
            break;
        }
        case Gesture::OpenFile:
        case Gesture::CancelFile:
            // Set only for the duration of the click, and only an open action puts a full path in
            // it.
            m_fileAnswer.emplace();
            if (word.gesture == Gesture::OpenFile) {
                *m_fileAnswer = FullPath(action.text);
            }
            Click(action, dialog);
            m_fileAnswer.reset();
            break;
        case Gesture::Click:
            Click(action, dialog);
            break;
        case Gesture::Ok:
        case Gesture::Cancel:
            // NextAnswer takes OK and Cancel while a box or a dialog over the main one is open, so
            // reaching here means none was.
            Refuse(action, "no message box is open");
            break;
        case Gesture::SystemCommand:
            SendSystemCommand(dialog, word.command);
            break;
        case Gesture::AnyCommand:
            SendSystemCommand(dialog, action.number);
            break;
        case Gesture::Close:
            SendCancelCommand(dialog);
            break;
        case Gesture::Wait:
            // Only marks the wait; Idle holds later actions while threads run.
            m_waiting = true;
            break;
    }
}

void HeadlessBackend::Click(const Action& action, HWND dialog) {
    const ScriptWord& word = action.word;
    HWND button = GetDlgItem(dialog, word.control);
    if (button == nullptr || button->kind != WindowKind::Button) {
        Refuse(action, "the dialog has no " + word.controlName);
    } else if (!ClickButton(button)) {
        Refuse(action, "the " + word.controlName + " is disabled");
    }
}

}  // namespace platform::headless
