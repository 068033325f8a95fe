/*
 * Turns each toolkit notification into a job posted to the window thread: state is captured now,
 * on the user-interface thread, and applied later. OnWindowThread wraps a job so that it receives
 * the dialogs collection. OnDialogOf also looks up the dialog that holds a handle and drops the
 * change when none is found. m_openDialogs tracks the dialogs created and not yet ended, and gives
 * each new dialog its owner. m_texts holds per-window text writers, which DialogEnded discards.
 */
#include "platform/window/window_thread_backend.h"

#include <algorithm>

namespace platform {
namespace {

HWND HandleOf(const WindowObject& window) {
    return const_cast<HWND>(&window);
}

}  // namespace

WindowThreadBackend::WindowThreadBackend() : m_dialogs(std::make_unique<ToolkitDialogs>()) {}

WindowThreadBackend::~WindowThreadBackend() = default;

void WindowThreadBackend::OnWindowThread(std::function<void(ToolkitDialogs&)> work) {
    // The collection's address is captured now, because the job runs later on the window thread.
    // The caller's work is moved into the job.
    PostToWindowThread([dialogs = m_dialogs.get(), work = std::move(work)] { work(*dialogs); });
}

void WindowThreadBackend::OnDialogOf(HWND handle, std::function<void(ToolkitDialog&)> change) {
    OnWindowThread([handle, change = std::move(change)](ToolkitDialogs& dialogs) {
        if (ToolkitDialog* dialog = dialogs.Find(handle)) {
            change(*dialog);
        }
    });
}

void WindowThreadBackend::DialogCreated(const WindowObject& dialog) {
    // The owner is whichever dialog is innermost at creation. With the main dialog open, an about
    // box created next gets the main dialog as owner; the first dialog created gets null.
    const HWND owner = m_openDialogs.empty() ? nullptr : m_openDialogs.back();
    m_openDialogs.push_back(HandleOf(dialog));
    // The snapshot is taken here, before posting, because the window thread may not read the
    // WindowObject. Jobs run in the order they are handed over, so this Add precedes every later
    // change that OnDialogOf looks up.
    OnWindowThread([this, snapshot = SnapshotOfDialog(dialog, owner)](ToolkitDialogs& dialogs) {
        dialogs.Add(MakeDialog(snapshot, dialogs.Find(snapshot.owner)));
    });
}

void WindowThreadBackend::DialogShown(const WindowObject& dialog) {
    OnWindowThread([handle = HandleOf(dialog)](ToolkitDialogs& dialogs) {
        // Open is called only when the found dialog's own handle matches. A dialog reached through
        // some other handle is left unopened.
        if (ToolkitDialog* shown = dialogs.Find(handle);
            shown != nullptr && shown->Handle() == handle) {
            shown->Open();
        }
    });
}

void WindowThreadBackend::DialogEnded(const WindowObject& dialog) {
    // Ending removes the dialog from the open stack wherever it sits. It also drops the text
    // writers of the dialog and each of its controls, so a window later created at the same
    // address gets a fresh writer from m_texts.
    std::erase(m_openDialogs, &dialog);
    m_texts.erase(HandleOf(dialog));
    for (const auto& control : dialog.children) {
        m_texts.erase(control.get());
    }
    OnWindowThread([handle = HandleOf(dialog)](ToolkitDialogs& dialogs) { dialogs.End(handle); });
}

void WindowThreadBackend::TextChanged(const WindowObject& window) {
    const HWND handle = HandleOf(window);
    // operator[] creates the writer on first use. Next sees the current text here, on this thread,
    // and only its result travels in the job.
    OnDialogOf(handle, [handle, text = m_texts[handle].Next(window.text)](ToolkitDialog& dialog) {
        dialog.SetText(handle, text);
    });
}

void WindowThreadBackend::FieldTyped(const WindowObject& combo) {
    // A typed field is reported as a Select change. ListChanged ignores the op and the position
    // anyway and sends the whole list.
    ListChanged(combo, ListOp::Select, combo.selection);
}

void WindowThreadBackend::EnabledChanged(const WindowObject& window) {
    OnDialogOf(HandleOf(window), [handle = HandleOf(window), on = window.enabled](
                                     ToolkitDialog& dialog) { dialog.SetEnabled(handle, on); });
}

// The whole list travels each time: it is short, and the window then shows exactly the
// toolkit's items at their positions.
void WindowThreadBackend::ListChanged(const WindowObject& combo, ListOp, int) {
    OnDialogOf(HandleOf(combo),
               [snapshot = SnapshotOf(combo)](ToolkitDialog& dialog) { dialog.SetList(snapshot); });
}

void WindowThreadBackend::RangeChanged(const WindowObject& progress) {
    // A range change is sent like a position change. The snapshot carries the range and the
    // position together, so one SetProgress updates both.
    PositionChanged(progress);
}

void WindowThreadBackend::PositionChanged(const WindowObject& progress) {
    OnDialogOf(HandleOf(progress), [snapshot = SnapshotOf(progress)](ToolkitDialog& dialog) {
        dialog.SetProgress(snapshot);
    });
}

void WindowThreadBackend::MenuItemAdded(const WindowObject& dialog, const MenuItem& item) {
    OnDialogOf(HandleOf(dialog), [item](ToolkitDialog& window) { window.AddMenuItem(item); });
}

void WindowThreadBackend::IconChanged(const WindowObject& dialog) {
    // Both spans point at the icons' bytes rather than copying them.
    OnDialogOf(HandleOf(dialog),
               [big = IcoBytes(dialog.bigIcon), small = IcoBytes(dialog.smallIcon)](
                   ToolkitDialog& window) { window.SetIcons(big, small); });
}

void WindowThreadBackend::ShowMessageBox(const MessageBoxRequest& request,
                                         MessageBoxAnswer answer) {
    // mutable lets the stored answer be moved out when the job runs. The owner is looked up only
    // then; when Find returns null, the box is shown over no dialog.
    OnWindowThread([this, request, answer = std::move(answer)](ToolkitDialogs& dialogs) mutable {
        ShowMessageBoxOver(dialogs.Find(request.owner), request, std::move(answer));
    });
}

void WindowThreadBackend::ShowFileDialog(const FileDialogRequest& request,
                                         FileDialogAnswer answer) {
    OnWindowThread([this, request, answer = std::move(answer)](ToolkitDialogs& dialogs) mutable {
        ShowFileDialogOver(dialogs.Find(request.owner), request, std::move(answer));
    });
}

}  // namespace platform
