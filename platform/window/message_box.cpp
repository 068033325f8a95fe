/*
 * Shows a message box through the installed backend and returns IDOK or IDCANCEL. The work runs on
 * the user-interface thread, and with no backend the box takes its default answer at once.
 */
#include "platform/window.h"
#include "platform/window/modal_request.h"
#include "platform/window/window_registry.h"

namespace platform {

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return ui::Call([&]() -> int {
        // Only the low four bits of type pick the buttons, so MB_OKCANCEL combined with other
        // flags still offers Cancel.
        const bool offersCancel = (type & 0xF) == MB_OKCANCEL;
        WindowBackend* backend = GetWindowBackend();
        int answer = offersCancel ? IDCANCEL : IDOK;
        if (backend != nullptr) {
            ui::UiScope scope;
            MessageBoxRequest request;
            request.owner = ui::LiveWindow(owner);
            request.text = text != nullptr ? text : "";
            request.caption = caption != nullptr ? caption : "Error";
            request.type = type;
            ui::PendingAnswer<int> pending;
            backend->ShowMessageBox(request, pending.Callback());
            answer = pending.Wait();
        }
        // A box without a Cancel button can only be answered OK.
        return offersCancel && answer == IDCANCEL ? IDCANCEL : IDOK;
    });
}

}  // namespace platform
