/*
 * Runs modal dialogs built from a DialogTemplate. DoModal builds and registers a WindowObject
 * tree, attaches the CDialog, calls OnInitDialog, then runs the UI loop until EndDialog marks the
 * window ended. After the backend hears the dialog ended, DestroyDialog unregisters each window
 * and clears the handle of any wrapper still bound to it. DDX_Control binds a wrapper to a control
 * by id during the data exchange that OnInitDialog runs.
 */
#include "platform/window.h"
#include "platform/window/ui_thread.h"
#include "platform/window/window_registry.h"

namespace platform {
namespace {

WindowKind KindOf(ControlClass controlClass) {
    switch (controlClass) {
        case ControlClass::Button:
            return WindowKind::Button;
        case ControlClass::Static:
            return WindowKind::Static;
        case ControlClass::Edit:
            return WindowKind::Edit;
        case ControlClass::ComboBox:
            return WindowKind::ComboBox;
        case ControlClass::Progress:
            return WindowKind::Progress;
    }
    // Reached only for a value outside the listed classes; such a control is treated as static.
    return WindowKind::Static;
}

std::unique_ptr<WindowObject> BuildDialog(const DialogTemplate& layout) {
    auto dialog = std::make_unique<WindowObject>();
    dialog->kind = WindowKind::Dialog;
    dialog->id = static_cast<int>(layout.id);
    dialog->style = layout.style;
    dialog->exStyle = layout.exStyle;
    dialog->text = layout.caption != nullptr ? layout.caption : "";
    // The dialog and its controls keep pointers into the template, so the template must outlive
    // the dialog.
    dialog->dialogTemplate = &layout;
    for (const ControlTemplate& row : layout.controls) {
        auto control = std::make_unique<WindowObject>();
        control->kind = KindOf(row.controlClass);
        control->id = row.id;
        control->style = row.style;
        control->text = row.text != nullptr ? row.text : "";
        control->enabled = (row.style & WS_DISABLED) == 0;
        control->controlTemplate = &row;
        control->parent = dialog.get();
        // The low four bits of a static's style select its type. Only icon statics load the icon
        // named by iconId, and that icon is null when no resource has that id.
        if (control->kind == WindowKind::Static && (row.style & 0xF) == SS_ICON) {
            control->staticIcon = LoadIconA(row.iconId);
        }
        ui::RegisterWindow(control.get());
        dialog->children.push_back(std::move(control));
    }
    ui::RegisterWindow(dialog.get());
    return dialog;
}

// Unhooks every object bound to the dialog's windows before they go away.
void DestroyDialog(std::unique_ptr<WindowObject> dialog) {
    for (auto& control : dialog->children) {
        ui::UnregisterWindow(control.get());
        // The wrapper's handle is cleared only if it still points at this control.
        if (control->attached != nullptr && control->attached->m_hWnd == control.get()) {
            control->attached->m_hWnd = nullptr;
        }
    }
    ui::UnregisterWindow(dialog.get());
    if (dialog->attached != nullptr) {
        dialog->attached->m_hWnd = nullptr;
    }
}

}  // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd*) : m_nIDTemplate(nIDTemplate) {}

CDialog::~CDialog() = default;

const MessageMap* CDialog::GetThisMessageMap() {
    static const MessageMap map{CWnd::GetThisMessageMap(), {}};
    return &map;
}

const MessageMap* CDialog::GetMessageMap() const {
    return GetThisMessageMap();
}

INT_PTR CDialog::DoModal() {
    return ui::Call([&]() -> INT_PTR {
        const DialogTemplate* layout = FindDialogTemplate(m_nIDTemplate);
        // A missing template, or a wrapper that already shows a live dialog, gives -1 without
        // building anything.
        if (layout == nullptr || ui::IsLiveWindow(m_hWnd)) {
            return -1;
        }
        ui::UiScope scope;
        std::unique_ptr<WindowObject> dialog = BuildDialog(*layout);
        WindowObject& window = *dialog;
        window.attached = this;
        m_hWnd = &window;
        ui::Notify([&](WindowBackend& b) { b.DialogCreated(window); });
        OnInitDialog();
        // OnInitDialog may already have ended the dialog. Then it is never shown and the loop is
        // skipped, but the backend is still told it ended.
        if (!window.ended) {
            ui::Notify([&](WindowBackend& b) { b.DialogShown(window); });
            ui::RunUntil([&] { return window.ended; });
        }
        ui::Notify([&](WindowBackend& b) { b.DialogEnded(window); });
        // The result is read here because DestroyDialog frees the window object.
        const INT_PTR result = window.result;
        DestroyDialog(std::move(dialog));
        return result;
    });
}

void CDialog::EndDialog(int nResult) {
    ui::Call([&] {
        WindowObject* window = ui::LiveWindow(m_hWnd);
        // Only the first EndDialog counts; later calls leave the result unchanged.
        if (window != nullptr && window->kind == WindowKind::Dialog && !window->ended) {
            window->ended = true;
            window->result = nResult;
        }
    });
}

BOOL CDialog::OnInitDialog() {
    // The data exchange runs here, so DDX_Control bindings in DoDataExchange are in place before
    // the dialog is shown.
    CDataExchange exchange{this};
    DoDataExchange(&exchange);
    return TRUE;
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnCommandDefault(UINT id) {
    if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // With no exchange, no dialog, or no control of that id, rControl is left unbound.
    if (pDX == nullptr || pDX->m_pDlgWnd == nullptr) {
        return;
    }
    ui::Call([&] {
        WindowObject* control = ui::LiveWindow(GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC));
        if (control != nullptr) {
            control->attached = &rControl;
            rControl.m_hWnd = control;
        }
    });
}

}  // namespace platform
