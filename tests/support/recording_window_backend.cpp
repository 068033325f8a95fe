/*
 * Records, as short text lines, what a person would see of the in-process dialogs, and plays that
 * person's part. Tests queue steps with Then, box answers with AnswerBoxes and a file path with
 * AnswerFileDialog. The modal loop calls Idle, which runs one queued step per turn; once none is
 * left, it sends cancel to the innermost open dialog, which DialogCreated and DialogEnded keep
 * track of. Install hands one instance to the platform layer for the whole process and clears it
 * for each test, so nothing from one test reaches the next.
 */
#include "tests/support/recording_window_backend.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

RecordingWindowBackend& RecordingWindowBackend::Install() {
    // The static is initialised once per process. The platform layer takes ownership of the
    // backend and only the raw pointer is kept here, so later calls reuse that same backend.
    static RecordingWindowBackend* installed = [] {
        auto backend = std::make_unique<RecordingWindowBackend>();
        RecordingWindowBackend* raw = backend.get();
        platform::SetWindowBackend(std::move(backend));
        return raw;
    }();
    // This runs on every call, so each test starts without the events, steps and answers of the
    // test before it.
    installed->Clear();
    return *installed;
}

// m_openDialogs is left as it is, so a dialog that is still open stays known to OpenDialog and
// Idle.
void RecordingWindowBackend::Clear() {
    m_events.clear();
    m_fileDialogRequests.clear();
    m_steps.clear();
    m_boxAnswers.clear();
    m_heldBoxText.clear();
    m_whileBoxShows = nullptr;
    m_filePath.reset();
    m_refusedCloses = 0;
}

void RecordingWindowBackend::Then(std::function<void()> step) {
    m_steps.push_back(std::move(step));
}

void RecordingWindowBackend::AnswerBoxes(std::vector<int> answers) {
    // Replaces any answers still queued rather than adding to them.
    m_boxAnswers.assign(answers.begin(), answers.end());
}

void RecordingWindowBackend::WhileBoxShows(std::string textPart, std::function<void()> step) {
    m_heldBoxText = std::move(textPart);
    m_whileBoxShows = std::move(step);
}

void RecordingWindowBackend::AnswerFileDialog(std::optional<std::string> path) {
    m_filePath = std::move(path);
}

platform::HWND RecordingWindowBackend::OpenDialog() const {
    // The back of the list is the dialog created last and not yet ended, so a nested dialog counts
    // as the innermost.
    return m_openDialogs.empty() ? nullptr : m_openDialogs.back();
}

std::vector<std::string> RecordingWindowBackend::EventsStartingWith(
    const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& event : m_events) {
        if (event.starts_with(prefix)) {
            found.push_back(event);
        }
    }
    return found;
}

void RecordingWindowBackend::DialogCreated(const platform::WindowObject& dialog) {
    // The window object's address serves as its handle, and DialogEnded removes it by that same
    // address.
    m_openDialogs.push_back(const_cast<platform::HWND>(&dialog));
    m_events.push_back("dialog " + std::to_string(dialog.id));
}

void RecordingWindowBackend::DialogEnded(const platform::WindowObject& dialog) {
    // Erases by address rather than popping, so a dialog that ends out of order still leaves the
    // others tracked.
    std::erase(m_openDialogs, &dialog);
    m_events.push_back("end " + std::to_string(dialog.id) + " " + std::to_string(dialog.result));
}

void RecordingWindowBackend::TextChanged(const platform::WindowObject& window) {
    m_events.push_back("text " + std::to_string(window.id) + " " + window.text);
}

void RecordingWindowBackend::EnabledChanged(const platform::WindowObject& window) {
    m_events.push_back("enable " + std::to_string(window.id) + (window.enabled ? " on" : " off"));
}

void RecordingWindowBackend::ListChanged(const platform::WindowObject& combo, platform::ListOp op,
                                         int position) {
    switch (op) {
        case platform::ListOp::Reset:
            m_events.push_back("list reset");
            break;
        case platform::ListOp::Insert:
            // Reads the item text at position, so the item must already be in combo.items when the
            // insert is reported.
            m_events.push_back("list insert " + std::to_string(position) + " " +
                               combo.items[position]);
            break;
        case platform::ListOp::Delete:
            m_events.push_back("list delete " + std::to_string(position));
            break;
        case platform::ListOp::Select:
            m_events.push_back("list select " + std::to_string(position));
            break;
    }
}

void RecordingWindowBackend::RangeChanged(const platform::WindowObject& progress) {
    m_events.push_back("range " + std::to_string(progress.rangeLow) + " " +
                       std::to_string(progress.rangeHigh));
}

void RecordingWindowBackend::PositionChanged(const platform::WindowObject& progress) {
    m_events.push_back("progress " + std::to_string(progress.position));
}

void RecordingWindowBackend::MenuItemAdded(const platform::WindowObject&,
                                           const platform::MenuItem& item) {
    m_events.push_back("menu " + std::to_string(item.command) + " " + item.text);
}

void RecordingWindowBackend::IconDrawn(const platform::WindowObject& window, int x, int y,
                                       const platform::IconObject& icon) {
    m_events.push_back("icon " + std::to_string(window.id) + " " + std::to_string(icon.id) +
                       " at " + std::to_string(x) + "," + std::to_string(y));
}

void RecordingWindowBackend::ShowMessageBox(const platform::MessageBoxRequest& request,
                                            platform::MessageBoxAnswer answer) {
    m_events.push_back("box " + request.caption + "|" + request.text + "|" +
                       std::to_string(request.type));
    // The held step runs at most once. It is moved out and cleared before it runs, so a step that
    // calls WhileBoxShows again sets up the next one instead of having it overwritten. The box is
    // answered only after the step returns.
    if (m_whileBoxShows && request.text.find(m_heldBoxText) != std::string::npos) {
        std::function<void()> step = std::move(m_whileBoxShows);
        m_whileBoxShows = nullptr;
        step();
    }
    // Each box takes one answer from the front of the queue; once the queue is empty, every box
    // gets IDOK.
    int result = platform::IDOK;
    if (!m_boxAnswers.empty()) {
        result = m_boxAnswers.front();
        m_boxAnswers.pop_front();
    }
    answer(result);
}

void RecordingWindowBackend::ShowFileDialog(const platform::FileDialogRequest& request,
                                            platform::FileDialogAnswer answer) {
    m_fileDialogRequests.push_back(request);
    // m_filePath is not consumed, so every file dialog gets the same answer until AnswerFileDialog
    // changes it.
    m_events.push_back("filedialog " + m_filePath.value_or("(cancelled)"));
    answer(m_filePath);
}

platform::IdleResult RecordingWindowBackend::Idle() {
    // Only one step runs per idle turn, so the loop handles whatever a step caused before the next
    // step runs. Running a step also starts the count of cancel attempts over.
    if (!m_steps.empty()) {
        std::function<void()> step = std::move(m_steps.front());
        m_steps.pop_front();
        m_refusedCloses = 0;
        step();
        return platform::IdleResult::Again;
    }
    platform::HWND dialog = OpenDialog();
    if (dialog == nullptr) {
        return platform::IdleResult::Again;
    }
    // A dialog that keeps refusing to close would hang the test: end it and fail instead.
    if (++m_refusedCloses > kMaxRefusedCloses) {
        ADD_FAILURE() << "dialog " << dialog->id << " refuses to close";
        if (auto* owner = dynamic_cast<platform::CDialog*>(dialog->attached); owner != nullptr) {
            owner->EndDialog(-1);
        }
        return platform::IdleResult::Again;
    }
    platform::SendCancelCommand(dialog);
    return platform::IdleResult::Again;
}

}  // namespace testsupport
