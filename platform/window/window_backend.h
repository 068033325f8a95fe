#pragma once
// What a window backend (headless, Qt, Win32) implements, and the person's input it hands back.
//
// The toolkit keeps all window state (window_object.h) and runs every dialog's modal loop on its
// user-interface thread. A backend is told of every change, answers message boxes and file
// dialogs, and is asked for input whenever the loop has nothing to do. Notifications and requests
// are made on the user-interface thread; the objects they pass may be read during the call only
// (copy what is needed later). A backend never calls into the class library from another thread:
// it hands input over with the functions at the end of this file.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/types.h"
#include "platform/window.h"
#include "platform/window/window_object.h"

namespace platform {

enum class ListOp { Reset, Insert, Delete, Select };

struct MessageBoxRequest {
    HWND owner = nullptr;  // the owning dialog, or null
    std::string text;      // UTF-8
    std::string caption;   // UTF-8; "Error" when the caller gave none
    UINT type = MB_OK;     // MB_OK or MB_OKCANCEL
};

struct FileDialogRequest {
    HWND owner = nullptr;
    bool open = true;  // an open dialog (false: save)
    std::string defaultExtension;
    std::string initialFileName;
    DWORD flags = 0;
    std::string filter;  // "description|pattern|" pairs
};

// Called exactly once with IDOK or IDCANCEL; may be called from any thread, also before the
// request returns.
using MessageBoxAnswer = std::function<void(int answer)>;
// Called exactly once with the chosen file's full path, or nullopt when cancelled; any thread.
using FileDialogAnswer = std::function<void(std::optional<std::string> path)>;

enum class IdleResult {
    Again,  // the backend acted or may act again: ask again once queued work has run
    Wait,   // nothing to do until something is handed over (input, an answer, WakeUiThread)
};

class WindowBackend {
  public:
    virtual ~WindowBackend() = default;

    // Runs uiThreadMain on the thread that is to be the user-interface thread and returns after it
    // has returned. By default that is the calling thread; the Qt backend runs it on a thread of
    // its own while the Qt event loop runs on the calling (main) thread.
    virtual void Run(const std::function<void()>& uiThreadMain) { uiThreadMain(); }

    // A dialog was built from its layout (controls included), before its OnInitDialog.
    virtual void DialogCreated(const WindowObject& dialog) { (void)dialog; }
    // The dialog's OnInitDialog has run; its modal loop starts now.
    virtual void DialogShown(const WindowObject& dialog) { (void)dialog; }
    // The dialog's modal loop ended with result; the object is destroyed after this call.
    virtual void DialogEnded(const WindowObject& dialog) { (void)dialog; }
    // SetWindowTextA set window.text (also when the text did not change).
    virtual void TextChanged(const WindowObject& window) { (void)window; }
    // The person typed combo.text into the combo box's field (combo.selection is now -1).
    virtual void FieldTyped(const WindowObject& combo) { (void)combo; }
    virtual void EnabledChanged(const WindowObject& window) { (void)window; }
    // A combo box changed: position is the item reset (-1), inserted, deleted or selected (-1 for
    // no selection). After Select, combo.text holds the selected item's text.
    virtual void ListChanged(const WindowObject& combo, ListOp op, int position) {
        (void)combo, (void)op, (void)position;
    }
    virtual void RangeChanged(const WindowObject& progress) { (void)progress; }
    // The position was set or stepped (also when it did not move).
    virtual void PositionChanged(const WindowObject& progress) { (void)progress; }
    virtual void MenuItemAdded(const WindowObject& dialog, const MenuItem& item) {
        (void)dialog, (void)item;
    }
    virtual void IconChanged(const WindowObject& dialog) { (void)dialog; }
    // The window's paint drew icon with its top left corner at x, y (client pixels).
    virtual void IconDrawn(const WindowObject& window, int x, int y, const IconObject& icon) {
        (void)window, (void)x, (void)y, (void)icon;
    }

    // Shows a modal message box; the toolkit keeps serving queued work until answer is called.
    virtual void ShowMessageBox(const MessageBoxRequest& request, MessageBoxAnswer answer) = 0;
    // Shows a file dialog; the toolkit keeps serving queued work until answer is called.
    virtual void ShowFileDialog(const FileDialogRequest& request, FileDialogAnswer answer) = 0;
    // The modal loop (of a dialog, box or file dialog) has no queued work; the backend may hand
    // over the person's next input now, at once.
    virtual IdleResult Idle() = 0;
};

// Installs the backend for the rest of the run (null: none; then message boxes take their
// default answer and file dialogs are cancelled). Call before any dialog opens.
void SetWindowBackend(std::unique_ptr<WindowBackend> backend);
WindowBackend* GetWindowBackend();

// The person's input. On the user-interface thread each acts at once and returns whether the
// window could take it (a disabled control, an unknown window or an item out of range: false,
// nothing happens). From any other thread the input is queued, true is returned and the call
// does not wait.
bool ClickButton(HWND button);                       // BN_CLICKED to the button's dialog
bool SendCancelCommand(HWND dialog);                 // Escape, the Close button's command
bool SendSystemCommand(HWND dialog, UINT command);   // WM_SYSCOMMAND
bool SelectItem(HWND combo, int index);              // picks an item of the list
bool TypeText(HWND combo, const std::string& text);  // replaces the field; no item stays selected
bool SetMinimized(HWND dialog, bool minimized);      // a change paints the dialog (WM_PAINT)

// Makes an idle modal loop ask the backend again (any thread; e.g. new input has arrived).
void WakeUiThread();

}  // namespace platform
