/*
 * Runs the window side of the toolkit on real Win32. Run pumps the window thread's messages while
 * uiThreadMain runs on a thread of its own. The user-interface thread reaches the window thread
 * through m_work, whose posted items run inside this pump and inside any modal loop. Dialogs are
 * made as Win32Dialog objects, and each message aimed at one of them passes through
 * IsDialogMessageW first so that keyboard navigation works.
 */
#include "platform/win32window/win32_backend.h"

#include <thread>

#include "platform/win32window/standard_dialogs.h"
#include "platform/win32window/win32_dialog.h"

namespace platform::win32window {
namespace {

// The Win32 window of a dialog made by MakeDialog, or null.
HWND WindowOf(ToolkitDialog* dialog) {
    // The static_cast holds because MakeDialog makes only Win32Dialog objects.
    return dialog != nullptr ? static_cast<Win32Dialog*>(dialog)->Window() : nullptr;
}

}  // namespace

Win32WindowBackend::Win32WindowBackend() : m_work(std::make_unique<WindowThreadWork>()) {
    // Registers the common-control classes, the progress bar among them, that dialog templates may
    // name; without this, a template with such a control can fail to build.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

Win32WindowBackend::~Win32WindowBackend() {
    // Work is dropped first, so no queued item can run after the dialogs have been closed.
    m_work->Close();
    Dialogs().CloseAll();
}

void Win32WindowBackend::Run(const std::function<void()>& uiThreadMain) {
    // The lambda captures by reference, which stays valid because the thread is joined before Run
    // returns.
    std::thread uiThread([&] {
        uiThreadMain();
        // Its last dialog has ended: the window thread's loop ends too.
        m_work->Post([] { PostQuitMessage(0); });
    });
    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; the loop stops on either.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    uiThread.join();
    m_work->Close();
    Dialogs().CloseAll();
}

bool Win32WindowBackend::IsDialogMessage(MSG& message) {
    // GA_ROOT maps a message for a control to its top-level dialog, which is what IsDialogMessageW
    // needs.
    HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root == nullptr) {
        return false;
    }
    for (const auto& dialog : Dialogs().OldestFirst()) {
        if (WindowOf(dialog.get()) == root) {
            return IsDialogMessageW(root, &message) != FALSE;
        }
    }
    return false;
}

void Win32WindowBackend::PostToWindowThread(std::function<void()> work) {
    m_work->Post(std::move(work));
}

std::unique_ptr<ToolkitDialog> Win32WindowBackend::MakeDialog(const DialogSnapshot& dialog,
                                                              ToolkitDialog* owner) {
    // The owner's Win32 window becomes the new dialog's owner, and a null owner gives an unowned
    // dialog.
    return std::make_unique<Win32Dialog>(dialog, WindowOf(owner));
}

void Win32WindowBackend::ShowMessageBoxOver(ToolkitDialog* owner, const MessageBoxRequest& request,
                                            MessageBoxAnswer answer) {
    // The box runs its own modal loop on this thread, and answer is called once it returns.
    answer(win32window::ShowMessageBox(WindowOf(owner), request));
}

void Win32WindowBackend::ShowFileDialogOver(ToolkitDialog* owner, const FileDialogRequest& request,
                                            FileDialogAnswer answer) {
    answer(AskForFile(WindowOf(owner), request));
}

}  // namespace platform::win32window
