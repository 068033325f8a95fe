#include "platform/win32window/win32_backend.h"

#include <thread>

#include "platform/win32window/standard_dialogs.h"

namespace platform::win32 {
namespace {

platform::HWND HandleOf(const WindowObject& window) {
    return const_cast<platform::HWND>(&window);
}

}  // namespace

Win32WindowBackend::Win32WindowBackend()
    : m_windows(std::make_unique<DialogWindows>()), m_work(std::make_unique<WindowThreadWork>()) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

Win32WindowBackend::~Win32WindowBackend() {
    m_work->Close();
    m_windows->CloseAll();
}

void Win32WindowBackend::Run(const std::function<void()>& uiThreadMain) {
    std::thread uiThread([&] {
        uiThreadMain();
        // Its last dialog has ended: the windows' loop ends too.
        m_work->Post([] { PostQuitMessage(0); });
    });
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!m_windows->IsDialogMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    uiThread.join();
    m_work->Close();
    m_windows->CloseAll();
}

void Win32WindowBackend::OnWindowThread(std::function<void(DialogWindows&)> work) {
    DialogWindows* windows = m_windows.get();
    m_work->Post([windows, work = std::move(work)] { work(*windows); });
}

void Win32WindowBackend::OnDialogOf(platform::HWND handle,
                                    std::function<void(DialogWindow&)> change) {
    OnWindowThread([handle, change = std::move(change)](DialogWindows& windows) {
        if (DialogWindow* dialog = windows.Find(handle)) {
            change(*dialog);
        }
    });
}

void Win32WindowBackend::DialogCreated(const WindowObject& dialog) {
    const platform::HWND owner = m_openDialogs.empty() ? nullptr : m_openDialogs.back();
    m_openDialogs.push_back(HandleOf(dialog));
    OnWindowThread([snapshot = SnapshotOfDialog(dialog, owner)](DialogWindows& windows) {
        windows.Create(snapshot);
    });
}

void Win32WindowBackend::DialogShown(const WindowObject& dialog) {
    OnWindowThread([handle = HandleOf(dialog)](DialogWindows& windows) { windows.Open(handle); });
}

void Win32WindowBackend::DialogEnded(const WindowObject& dialog) {
    std::erase(m_openDialogs, &dialog);
    OnWindowThread([handle = HandleOf(dialog)](DialogWindows& windows) { windows.End(handle); });
}

void Win32WindowBackend::TextChanged(const WindowObject& window) {
    OnDialogOf(HandleOf(window), [handle = HandleOf(window), text = window.text](
                                     DialogWindow& dialog) { dialog.SetText(handle, text); });
}

void Win32WindowBackend::FieldTyped(const WindowObject& combo) {
    ListChanged(combo, ListOp::Select, combo.selection);
}

void Win32WindowBackend::EnabledChanged(const WindowObject& window) {
    OnDialogOf(HandleOf(window), [handle = HandleOf(window), on = window.enabled](
                                     DialogWindow& dialog) { dialog.SetEnabled(handle, on); });
}

// The whole list travels each time: it is short, and the window then shows exactly the
// toolkit's items at their positions.
void Win32WindowBackend::ListChanged(const WindowObject& combo, ListOp, int) {
    OnDialogOf(HandleOf(combo),
               [snapshot = SnapshotOf(combo)](DialogWindow& dialog) { dialog.SetList(snapshot); });
}

void Win32WindowBackend::RangeChanged(const WindowObject& progress) {
    PositionChanged(progress);
}

void Win32WindowBackend::PositionChanged(const WindowObject& progress) {
    OnDialogOf(HandleOf(progress), [snapshot = SnapshotOf(progress)](DialogWindow& dialog) {
        dialog.SetProgress(snapshot);
    });
}

void Win32WindowBackend::MenuItemAdded(const WindowObject& dialog, const MenuItem& item) {
    OnDialogOf(HandleOf(dialog), [item](DialogWindow& window) { window.AddMenuItem(item); });
}

void Win32WindowBackend::IconChanged(const WindowObject& dialog) {
    OnDialogOf(HandleOf(dialog),
               [big = IcoBytes(dialog.bigIcon), small = IcoBytes(dialog.smallIcon)](
                   DialogWindow& window) { window.SetIcons(big, small); });
}

void Win32WindowBackend::ShowMessageBox(const MessageBoxRequest& request, MessageBoxAnswer answer) {
    OnWindowThread([request, answer = std::move(answer)](DialogWindows& windows) {
        answer(win32::ShowMessageBox(windows.WindowOf(request.owner), request));
    });
}

void Win32WindowBackend::ShowFileDialog(const FileDialogRequest& request, FileDialogAnswer answer) {
    OnWindowThread([request, answer = std::move(answer)](DialogWindows& windows) {
        answer(AskForFile(windows.WindowOf(request.owner), request));
    });
}

}  // namespace platform::win32
