#pragma once
// Work handed to the window thread, which owns the Win32 windows, from any thread. A message-only
// window runs it, so it also runs inside the modal loops of message boxes and file dialogs.

#include <deque>
#include <functional>
#include <mutex>

#include "platform/win32window/win32_api.h"

namespace platform::win32window {

class WindowThreadWork {
  public:
    // Made on the thread that owns the windows; that thread must pump messages.
    WindowThreadWork();
    ~WindowThreadWork();
    WindowThreadWork(const WindowThreadWork&) = delete;
    WindowThreadWork& operator=(const WindowThreadWork&) = delete;

    // False when Windows could not make the window that runs the work.
    bool Usable() const { return m_window != nullptr; }
    // Any thread; runs work on the window thread, in the order handed over. Work handed over
    // after Close is dropped.
    void Post(std::function<void()> work);
    // The window thread: drops what is still queued and takes no more.
    void Close();

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunQueued();

    HWND m_window = nullptr;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
    bool m_closed = false;
};

}  // namespace platform::win32window
