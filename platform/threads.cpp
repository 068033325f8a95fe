#include "platform/threads.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/handle_table.h"
#include "platform/native/native_thread.h"
#include "platform/threads_testing.h"

namespace platform {
namespace {

std::atomic<int> g_running{0};
std::atomic<bool> g_failCreate{false};
std::atomic<DWORD> g_nextThreadId{1};

// What an ending thread touches. A detached thread may still be on its way out when the program
// exits, so this is never destroyed.
struct ThreadBooks {
    std::mutex observerMutex;
    std::function<void()> endObserver;
    // Threads that may still touch the layer's state (the end observer and what it wakes); the
    // program may end only when none is left.
    std::mutex finishMutex;
    std::condition_variable finished;
    int unfinished = 0;
};

ThreadBooks& Books() {
    static ThreadBooks* const books = new ThreadBooks;
    return *books;
}

// The handle only names the thread; the thread is detached and never waited on.
class ThreadObject : public handles::HandleObject {
  public:
    ThreadObject() : HandleObject(handles::HandleKind::Thread) {}
};

void ThreadEnded() {
    // The count drops before the observer runs, so an observer that asks sees this thread gone.
    g_running.fetch_sub(1);
    {
        std::function<void()> observer;
        {
            std::lock_guard lock(Books().observerMutex);
            observer = Books().endObserver;
        }
        if (observer) {
            observer();
        }
    }
    // Last: from here on the program may end, and the observer's state with it.
    std::lock_guard lock(Books().finishMutex);
    --Books().unfinished;
    Books().finished.notify_all();
}

}  // namespace

HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE lpStartAddress, void* lpParameter,
                    DWORD, DWORD* lpThreadId) {
    if (lpStartAddress == nullptr || g_failCreate.load()) {
        return nullptr;
    }
    HANDLE handle = handles::AddHandle(std::make_shared<ThreadObject>());
    if (handle == nullptr) {
        return nullptr;
    }
    DWORD id = g_nextThreadId.fetch_add(1);
    g_running.fetch_add(1);
    {
        std::lock_guard lock(Books().finishMutex);
        ++Books().unfinished;
    }
    if (!native::StartDetachedThread([lpStartAddress, lpParameter] {
            lpStartAddress(lpParameter);
            ThreadEnded();
        })) {
        g_running.fetch_sub(1);
        {
            std::lock_guard lock(Books().finishMutex);
            --Books().unfinished;
        }
        handles::RemoveHandle(handle, {handles::HandleKind::Thread});
        return nullptr;
    }
    if (lpThreadId != nullptr) {
        *lpThreadId = id;
    }
    return handle;
}

int RunningThreadCount() {
    return g_running.load();
}

void WaitForThreadsToFinish() {
    std::unique_lock lock(Books().finishMutex);
    Books().finished.wait(lock, [] { return Books().unfinished == 0; });
}

void SetThreadEndObserver(std::function<void()> observer) {
    std::lock_guard lock(Books().observerMutex);
    Books().endObserver = std::move(observer);
}

namespace testing {
void FailCreateThread(bool fail) {
    g_failCreate.store(fail);
}
}  // namespace testing

}  // namespace platform
