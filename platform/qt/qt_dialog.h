#pragma once
// One dialog of the toolkit as a Qt window: its controls built from the layout at the pixel
// positions its font gives, kept up to date from the toolkit's notifications, and the person's
// input handed back to the user-interface thread. Qt thread.

#include <QDialog>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/dialog_units.h"
#include "platform/window/toolkit_dialog.h"

class QContextMenuEvent;
class QCloseEvent;
class QEvent;

namespace platform::qt {

class QtDialog : public QDialog, public ToolkitDialog {
  public:
    // owner: the Qt window of the dialog below this one, or null for a top-level window.
    QtDialog(const DialogSnapshot& snapshot, QWidget* owner);

    BaseUnits Units() const { return m_units; }
    // The widget of a control (by handle or by id), or null.
    QWidget* Control(HWND handle) const;
    QWidget* ControlById(int id) const;

    bool Holds(HWND handle) const override;
    void Open() override;
    void SetText(HWND handle, const SharedText& text) override;
    void SetEnabled(HWND handle, bool enabled) override;
    void SetList(const ControlSnapshot& combo) override;
    void SetProgress(const ControlSnapshot& progress) override;
    void AddMenuItem(const MenuItem& item) override;
    void SetIcons(std::span<const unsigned char> big,
                  std::span<const unsigned char> small) override;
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

    BaseUnits m_units;
    std::map<HWND, ControlEntry> m_controls;
    std::map<int, QWidget*> m_byId;
    std::vector<QWidget*> m_tabStops;  // layout order
    std::vector<MenuItem> m_menu;
};

}  // namespace platform::qt
