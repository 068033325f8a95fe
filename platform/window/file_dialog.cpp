/*
 * Shows a file open or save dialog through the window backend and waits for its answer. The
 * constructor copies its arguments and turns null strings into empty ones. DoModal builds a
 * FileDialogRequest on the UI thread, gives the backend a callback and waits on PendingAnswer
 * until that callback delivers a path or none.
 */
#include "platform/window.h"
#include "platform/window/modal_request.h"
#include "platform/window/window_registry.h"

namespace platform {

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName,
                         DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog != FALSE),
      m_defaultExtension(lpszDefExt != nullptr ? lpszDefExt : ""),
      m_initialFileName(lpszFileName != nullptr ? lpszFileName : ""),
      m_flags(dwFlags),
      m_filter(lpszFilter != nullptr ? lpszFilter : ""),
      m_pParentWnd(pParentWnd) {}

INT_PTR CFileDialog::DoModal() {
    return ui::Call([&]() -> INT_PTR {
        WindowBackend* backend = GetWindowBackend();
        if (backend == nullptr) {
            // Without a backend nothing can be shown, so the dialog reports IDCANCEL.
            return IDCANCEL;
        }
        ui::UiScope scope;
        FileDialogRequest request;
        request.owner = ui::LiveWindow(m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr);
        // A missing or dead parent falls back to the main window; if that is also gone, the owner
        // stays null.
        if (request.owner == nullptr) {
            CWnd* mainWnd = AfxGetMainWnd();
            request.owner = ui::LiveWindow(mainWnd != nullptr ? mainWnd->m_hWnd : nullptr);
        }
        request.open = m_bOpenFileDialog;
        request.defaultExtension = m_defaultExtension;
        request.initialFileName = m_initialFileName;
        request.flags = m_flags;
        request.filter = m_filter;
        ui::PendingAnswer<std::optional<std::string>> pending;
        backend->ShowFileDialog(request, pending.Callback());
        std::optional<std::string> path = pending.Wait();
        // No path counts as cancel, and m_pathName then keeps its earlier value.
        if (!path.has_value()) {
            return IDCANCEL;
        }
        m_pathName = *path;
        return IDOK;
    });
}

}  // namespace platform
