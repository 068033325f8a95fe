#pragma once
// The toolkit's user-interface thread: a task queue served by the modal loops. Window operations
// called on another thread are queued and carried out there while the caller waits; with no
// user-interface thread running they are carried out on the caller.

#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace platform::ui {

// True on the thread that runs the modal loops now.
bool OnUiThread();

// Queues task for the user-interface thread without waiting; false (not queued) when none runs.
bool Post(std::function<void()> task);

// Makes an idle loop ask the backend again; any thread.
void Wake();

// Makes the calling thread the user-interface thread for the scope (nested scopes are fine).
// Work still queued when the outermost scope ends is carried out before it returns.
class UiScope {
  public:
    UiScope();
    ~UiScope();
    UiScope(const UiScope&) = delete;
    UiScope& operator=(const UiScope&) = delete;
};

// Serves queued work and asks the backend for input until done() holds. User-interface thread.
void RunUntil(const std::function<bool()>& done);

// Carries out f on the user-interface thread and returns its result; the caller waits.
template <class F>
auto Call(F&& f) -> std::invoke_result_t<F&> {
    using Result = std::invoke_result_t<F&>;
    if (OnUiThread()) {
        return f();
    }
    std::promise<Result> promise;
    std::future<Result> future = promise.get_future();
    bool queued = Post([&] {
        if constexpr (std::is_void_v<Result>) {
            f();
            promise.set_value();
        } else {
            promise.set_value(f());
        }
    });
    if (!queued) {
        return f();
    }
    return future.get();
}

}  // namespace platform::ui
