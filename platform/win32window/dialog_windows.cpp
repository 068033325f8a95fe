/*
 * Keeps one DialogWindow per toolkit dialog handle and owns each, so erasing an entry destroys its
 * window. Create looks up the owner's Win32 window among the dialogs already made, so an owner is
 * found only if it was created first.
 */
#include "platform/win32window/dialog_windows.h"

namespace platform::win32 {

void DialogWindows::Create(const DialogSnapshot& dialog) {
    // A second Create for the same handle replaces the entry and destroys the earlier window.
    m_dialogs[dialog.handle] = std::make_unique<DialogWindow>(dialog, WindowOf(dialog.owner));
}

void DialogWindows::Open(platform::HWND dialog) {
    if (const auto found = m_dialogs.find(dialog); found != m_dialogs.end()) {
        found->second->Open();
    }
}

void DialogWindows::End(platform::HWND dialog) {
    m_dialogs.erase(dialog);
}

DialogWindow* DialogWindows::Find(platform::HWND handle) const {
    if (handle == nullptr) {
        return nullptr;
    }
    for (const auto& [key, window] : m_dialogs) {
        if (window->Holds(handle)) {
            return window.get();
        }
    }
    return nullptr;
}

HWND DialogWindows::WindowOf(platform::HWND handle) const {
    const DialogWindow* dialog = Find(handle);
    return dialog != nullptr ? dialog->Window() : nullptr;
}

bool DialogWindows::IsDialogMessage(MSG& message) const {
    HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root == nullptr) {
        return false;
    }
    // IsDialogMessageW is called only for a message whose top-level window is one of these
    // dialogs.
    for (const auto& [key, window] : m_dialogs) {
        if (window->Window() == root) {
            return IsDialogMessageW(root, &message) != FALSE;
        }
    }
    return false;
}

void DialogWindows::CloseAll() {
    m_dialogs.clear();
}

}  // namespace platform::win32
