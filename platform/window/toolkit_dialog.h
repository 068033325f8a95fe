#pragma once
// One dialog of the toolkit as a window toolkit shows it (a Qt window, a Win32 dialog): made from
// a snapshot on the toolkit's window thread and kept up to date there from the toolkit's
// notifications, with the person's input handed back through PostInput. Window thread; destroying
// it ends its window at once.

#include <functional>
#include <span>

#include "platform/window/shared_text.h"
#include "platform/window/window_snapshot.h"

namespace platform {

// Carries the person's input over to the user-interface thread; input made while none runs is
// dropped (no window is there to take it). Any thread.
void PostInput(std::function<void()> input);

class ToolkitDialog {
  public:
    virtual ~ToolkitDialog() = default;
    ToolkitDialog(const ToolkitDialog&) = delete;
    ToolkitDialog& operator=(const ToolkitDialog&) = delete;

    HWND Handle() const { return m_handle; }
    int LayoutId() const { return m_layoutId; }
    // True for the dialog's handle and its controls'.
    virtual bool Holds(HWND handle) const = 0;

    // Shows the window and gives the focus to its first tab stop that can take it.
    virtual void Open() = 0;
    // The toolkit's changes; a handle that is neither the dialog nor one of its controls is
    // ignored.
    virtual void SetText(HWND handle, const SharedText& text) = 0;
    virtual void SetEnabled(HWND handle, bool enabled) = 0;
    virtual void SetList(const ControlSnapshot& combo) = 0;
    virtual void SetProgress(const ControlSnapshot& progress) = 0;
    virtual void AddMenuItem(const MenuItem& item) = 0;
    virtual void SetIcons(std::span<const unsigned char> big,
                          std::span<const unsigned char> small) = 0;

  protected:
    explicit ToolkitDialog(const DialogSnapshot& snapshot)
        : m_handle(snapshot.handle), m_layoutId(snapshot.id) {}

  private:
    HWND m_handle;
    int m_layoutId;
};

}  // namespace platform
