#pragma once
// One dialog of the toolkit as a real Win32 dialog, made from its layout as a dialog template,
// kept up to date from the toolkit's notifications, with the person's input handed back to the
// user-interface thread. One dialog procedure serves every dialog: it finds its object through
// the window's user data. Windows' thread.

#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/win32window/win32_api.h"

namespace platform::win32 {

class DialogWindow {
  public:
    // owner: the window of the dialog below this one (disabled while this one is open), or null.
    DialogWindow(const DialogSnapshot& snapshot, HWND owner);
    // Destroys the window and gives its owner back the input.
    ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    // Null when Windows could not make the dialog.
    HWND Window() const { return m_window; }
    platform::HWND Handle() const { return m_handle; }
    // True for the dialog's handle and its controls'.
    bool Holds(platform::HWND handle) const;

    // Shows the window and gives the focus to its first tab stop.
    void Open();
    // The toolkit's changes; a handle that is neither the dialog nor one of its controls is
    // ignored.
    void SetText(platform::HWND handle, const std::string& text);
    void SetEnabled(platform::HWND handle, bool enabled);
    void SetList(const ControlSnapshot& combo);
    void SetProgress(const ControlSnapshot& progress);
    void AddMenuItem(const MenuItem& item);
    void SetIcons(std::span<const unsigned char> big, std::span<const unsigned char> small);

  private:
    struct Control {
        HWND window;
        WindowKind kind;
        DWORD style;
    };

    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(WORD id, WORD code, HWND control);
    void BindControls(const DialogSnapshot& snapshot);
    HWND WindowOf(platform::HWND handle) const;

    platform::HWND m_handle;
    HWND m_owner;
    HWND m_window = nullptr;
    std::map<platform::HWND, Control> m_controls;
    std::map<HWND, platform::HWND> m_handles;
    std::map<platform::HWND, std::vector<std::string>> m_listItems;  // as last shown
    bool m_applying = false;  // the toolkit's own changes are no input
    bool m_minimized = false;
    std::vector<HICON> m_icons;  // owned, destroyed after the window
};

}  // namespace platform::win32
