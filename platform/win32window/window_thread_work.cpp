/*
 * Runs work handed over from any thread on the thread that made the object. Post queues an item
 * under the mutex and posts kRunWork to a message-only window. Procedure then calls RunQueued,
 * which drains the queue. Because the items come in as window messages, they also run inside the
 * modal loops of dialogs and message boxes. Close drops what is queued and refuses more.
 */
#include "platform/win32window/window_thread_work.h"

namespace platform::win32window {
namespace {

// WM_APP and above are free for a program's own messages.
constexpr UINT kRunWork = WM_APP + 1;
constexpr const wchar_t* kClassName = L"velmtool window work";

ATOM RegisterWorkClass(WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass);
}

}  // namespace

WindowThreadWork::WindowThreadWork() {
    // The class is registered once per process, and every later object reuses it.
    static const ATOM registered = RegisterWorkClass(&WindowThreadWork::Procedure);
    (void)registered;
    // HWND_MESSAGE makes a message-only window: it is never shown and only receives messages.
    m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (m_window != nullptr) {
        // Procedure finds the object through GWLP_USERDATA; until this is set, it has nothing to
        // run.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
}

WindowThreadWork::~WindowThreadWork() {
    Close();
    if (m_window != nullptr) {
        DestroyWindow(m_window);
    }
}

void WindowThreadWork::Post(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        // Work is dropped when the object is closed or had no window to run it.
        if (m_closed || m_window == nullptr) {
            return;
        }
        m_work.push_back(std::move(work));
    }
    // Each item posts its own message, but one RunQueued drains all of them, and the later
    // messages find an empty queue.
    PostMessageW(m_window, kRunWork, 0, 0);
}

void WindowThreadWork::Close() {
    // dropped is declared before the lock, so the dropped items are destroyed after the mutex is
    // released.
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(m_mutex);
    m_closed = true;
    dropped.swap(m_work);
}

// One item at a time: an item may open a modal loop, which runs the items after it.
void WindowThreadWork::RunQueued() {
    for (;;) {
        std::function<void()> work;
        {
            // The lock is released before work runs, so an item may call Post without deadlocking.
            std::lock_guard lock(m_mutex);
            if (m_work.empty()) {
                return;
            }
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        work();
    }
}

LRESULT CALLBACK WindowThreadWork::Procedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == kRunWork) {
        if (auto* self =
                reinterpret_cast<WindowThreadWork*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            // A null object means the user data was never set, and nothing runs.
            self->RunQueued();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace platform::win32window
