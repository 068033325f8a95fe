/*
 * Owns the open dialogs' toolkit windows in the order they were added; ending a dialog destroys
 * its object, and that ends its window.
 */
#include "platform/window/toolkit_dialogs.h"

#include <algorithm>

namespace platform {

ToolkitDialogs::~ToolkitDialogs() {
    CloseAll();
}

void ToolkitDialogs::Add(std::unique_ptr<ToolkitDialog> dialog) {
    m_dialogs.push_back(std::move(dialog));
}

void ToolkitDialogs::End(HWND dialog) {
    const auto found = std::find_if(m_dialogs.begin(), m_dialogs.end(), [dialog](const auto& open) {
        return open->Handle() == dialog;
    });
    if (found == m_dialogs.end()) {
        return;
    }
    // Out of the list before its window goes, so that nothing its end sets off finds it.
    const std::unique_ptr<ToolkitDialog> ended = std::move(*found);
    m_dialogs.erase(found);
}

ToolkitDialog* ToolkitDialogs::Find(HWND handle) const {
    if (handle == nullptr) {
        return nullptr;
    }
    // The search runs oldest first, so the first dialog whose Holds matches is returned.
    for (const auto& dialog : m_dialogs) {
        if (dialog->Holds(handle)) {
            return dialog.get();
        }
    }
    return nullptr;
}

void ToolkitDialogs::CloseAll() {
    while (!m_dialogs.empty()) {
        // Each window is popped before it is destroyed, so it is already out of the list while it
        // dies.
        const std::unique_ptr<ToolkitDialog> ended = std::move(m_dialogs.back());
        m_dialogs.pop_back();
    }
}

}  // namespace platform
