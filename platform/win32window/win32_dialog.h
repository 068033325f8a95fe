#pragma once
// One dialog of the toolkit as a real Win32 dialog, made from its layout as a dialog template,
// kept up to date from the toolkit's notifications, with the person's input handed back to the
// user-interface thread. One dialog procedure serves every dialog: it finds its object through
// the window's user data. The window thread.

#include <array>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/win32window/icon_sides.h"
#include "platform/win32window/win32_api.h"

namespace platform::win32window {

class Win32Dialog : public ToolkitDialog {
  public:
    // owner: the window of the dialog below this one (disabled while this one is open), or null.
    Win32Dialog(const DialogSnapshot& snapshot, HWND owner);
    // Destroys the window and gives its owner back the input.
    ~Win32Dialog() override;

    // Null when Windows could not make the dialog.
    HWND Window() const { return m_window; }

    bool Holds(platform::HWND handle) const override;
    void Open() override;
    void SetText(platform::HWND handle, const SharedText& text) override;
    void SetEnabled(platform::HWND handle, bool enabled) override;
    void SetList(const ControlSnapshot& combo) override;
    void SetProgress(const ControlSnapshot& progress) override;
    void AddMenuItem(const MenuItem& item) override;
    void SetIcons(std::span<const unsigned char> big,
                  std::span<const unsigned char> small) override;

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
    void ShowWindowIcons(IconSides sides);

    HWND m_owner;
    HWND m_window = nullptr;
    std::map<platform::HWND, Control> m_controls;
    std::map<HWND, platform::HWND> m_handles;
    std::map<platform::HWND, std::vector<std::string>> m_listItems;  // as last shown
    bool m_applying = false;  // the toolkit's own changes are no input
    bool m_minimized = false;
    std::vector<HICON> m_icons;  // owned, destroyed after the window
    // The window's big and small icons: the .ico file each is made from, at each DPI the window
    // meets, and the icon shown (owned, destroyed after the window).
    struct WindowIcon {
        std::vector<unsigned char> ico;
        HICON shown = nullptr;
    };
    std::array<WindowIcon, 2> m_windowIcons;
};

}  // namespace platform::win32window
