/*
 * Runs one shared task queue for the user-interface thread. UiScope marks the owning thread and
 * counts nesting, and Post accepts work only while a scope is open. RunUntil serves tasks first,
 * then asks the backend, then sleeps until a task is posted or Wake is called.
 */
#include "platform/window/ui_thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/window/window_backend.h"

namespace platform::ui {
namespace {

struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
    bool woken = false;
    // Counts the open UiScopes; Post refuses tasks while this is zero.
    int depth = 0;
    std::atomic<std::thread::id> owner{};
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

}  // namespace

bool OnUiThread() {
    return TheQueue().owner.load() == std::this_thread::get_id();
}

bool Post(std::function<void()> task) {
    Queue& queue = TheQueue();
    {
        std::lock_guard lock(queue.mutex);
        if (queue.depth == 0) {
            return false;
        }
        queue.tasks.push_back(std::move(task));
    }
    queue.changed.notify_one();
    return true;
}

void Wake() {
    Queue& queue = TheQueue();
    {
        std::lock_guard lock(queue.mutex);
        queue.woken = true;
    }
    queue.changed.notify_one();
}

UiScope::UiScope() {
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.mutex);
    // Only the outermost scope sets the owner; inner scopes just add to the count.
    if (queue.depth++ == 0) {
        queue.owner.store(std::this_thread::get_id());
    }
}

UiScope::~UiScope() {
    Queue& queue = TheQueue();
    std::deque<std::function<void()>> left;
    {
        std::lock_guard lock(queue.mutex);
        if (--queue.depth > 0) {
            return;
        }
        queue.owner.store(std::thread::id{});
        // A wake left from this scope would otherwise end the next loop's first wait at once.
        queue.woken = false;
        left.swap(queue.tasks);
    }
    // A caller may still be waiting for one of these; from now on its calls run on its own thread.
    for (auto& task : left) {
        task();
    }
}

void RunUntil(const std::function<bool()>& done) {
    Queue& queue = TheQueue();
    while (!done()) {
        std::function<void()> task;
        {
            std::lock_guard lock(queue.mutex);
            if (!queue.tasks.empty()) {
                task = std::move(queue.tasks.front());
                queue.tasks.pop_front();
            }
        }
        if (task) {
            task();
            continue;
        }
        WindowBackend* backend = GetWindowBackend();
        // Again means the backend may have more input, so the loop checks the queue and done()
        // before asking again.
        if (backend != nullptr && backend->Idle() == IdleResult::Again) {
            continue;
        }
        // Idle may have delivered the answer itself, so done() is checked before sleeping.
        if (done()) {
            break;
        }
        std::unique_lock lock(queue.mutex);
        queue.changed.wait(lock, [&] { return !queue.tasks.empty() || queue.woken; });
        // The wake is used up here; a later Wake is needed to skip the wait again.
        queue.woken = false;
    }
}

}  // namespace platform::ui
