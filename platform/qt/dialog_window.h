#pragma once
// One dialog of the toolkit as a Qt window: its controls built from the layout at the pixel
// positions its font gives, kept up to date from the toolkit's notifications, and the person's
// input handed back to the user-interface thread. Qt thread.

#include <QDialog>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/shared_text.h"
#include "platform/window/dialog_units.h"
#include "platform/window/window_snapshot.h"

class QContextMenuEvent;
class QCloseEvent;
class QEvent;

namespace platform::qt {

// Carries the person's input over to the user-interface thread; input made while none runs is
// dropped (no window is there to take it).
void PostInput(std::function<void()> input);

class DialogWindow : public QDialog {
  public:
    // owner: the Qt window of the dialog below this one, or null for a top-level window.
    DialogWindow(const DialogSnapshot& snapshot, QWidget* owner);

    HWND Handle() const { return m_handle; }
    int LayoutId() const { return m_layoutId; }
    BaseUnits Units() const { return m_units; }
    // The widget of a control (by handle or by id), or null.
    QWidget* Control(HWND handle) const;
    QWidget* ControlById(int id) const;

    // Makes the window visible and gives the focus to the first tab stop that can take it.
    void Open();
    // The toolkit's changes. A handle that is neither the dialog nor one of its controls is
    // ignored.
    void SetText(HWND handle, const SharedText& text);
    void SetEnabled(HWND handle, bool enabled);
    void SetList(const ControlSnapshot& combo);
    void SetProgress(const ControlSnapshot& progress);
    void AddMenuItem(const MenuItem& item);
    void SetIcons(std::span<const unsigned char> big, std::span<const unsigned char> small);
    // The system menu's items as a popup at a global position (a context menu, Alt+Space).
    void PopupSystemMenu(const QPoint& where);

  protected:
    void accept() override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    struct ControlEntry {
        WindowKind kind;
        DWORD style;
        QWidget* widget;
    };

    void Build(const ControlSnapshot& control, std::vector<QWidget*>& tabStops);

    HWND m_handle;
    int m_layoutId;
    BaseUnits m_units;
    std::map<HWND, ControlEntry> m_controls;
    std::map<int, QWidget*> m_byId;
    std::vector<QWidget*> m_tabStops;  // layout order
    std::vector<MenuItem> m_menu;
};

}  // namespace platform::qt
