/*
 * Keeps one hold state under one mutex for every entry point. A request that arrives outside a
 * hold runs the registered cleanups and ends the program. A request inside a hold is recorded once
 * and announced on standard error and to the observer, then left for ReleaseTermination or
 * EndTerminationHold to act on.
 */
#include "platform/termination.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/native/termination_requests.h"

namespace platform {
namespace {

std::mutex g_mutex;
bool g_held = false;
std::optional<int> g_heldRequest;  // the first request of this hold
std::string g_notice;
std::function<void(const std::string&)> g_noticeObserver;
std::vector<void (*)()> g_cleanups;

[[noreturn]] void EndProgram(int request) {
    // Copies the cleanups under the lock and runs them unlocked, so a cleanup that takes the mutex
    // cannot block on it.
    std::vector<void (*)()> cleanups;
    {
        std::lock_guard lock(g_mutex);
        cleanups = g_cleanups;
    }
    for (void (*cleanup)() : cleanups) {
        cleanup();
    }
    native::EndByTerminationRequest(request);
}

void OnRequest(int request) {
    std::unique_lock lock(g_mutex);
    if (!g_held) {
        // Unlocks first, because EndProgram takes the mutex itself and never returns.
        lock.unlock();
        EndProgram(request);
    }
    // Later requests in the same hold are dropped; only the first is kept and announced.
    if (g_heldRequest) {
        return;
    }
    g_heldRequest = request;
    // Copies the notice and observer so that printing and the callback run outside the mutex.
    const std::string notice = g_notice;
    const auto observer = g_noticeObserver;
    lock.unlock();
    std::fprintf(stderr, "%s\n", notice.c_str());
    std::fflush(stderr);
    if (observer) {
        observer(notice);
    }
}

}  // namespace

void StartTerminationRequests() {
    static std::once_flag started;
    std::call_once(started, [] { native::ListenForTerminationRequests(OnRequest); });
}

void HoldTermination(const std::string& notice) {
    std::lock_guard lock(g_mutex);
    g_held = true;
    g_notice = notice;
}

void ReleaseTermination() {
    if (const std::optional<int> request = EndTerminationHold()) {
        EndProgram(*request);
    }
}

std::optional<int> HeldTerminationRequest() {
    std::lock_guard lock(g_mutex);
    return g_heldRequest;
}

std::optional<int> EndTerminationHold() {
    std::lock_guard lock(g_mutex);
    g_held = false;
    // Clears the kept request, so the next hold starts with none.
    return std::exchange(g_heldRequest, std::nullopt);
}

std::string TerminationRequestName(int request) {
    return native::TerminationRequestName(request);
}

bool TerminationIsHeld() {
    std::lock_guard lock(g_mutex);
    return g_held;
}

void SetTerminationNoticeObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard lock(g_mutex);
    g_noticeObserver = std::move(observer);
}

void AddTerminationCleanup(void (*cleanup)()) {
    std::lock_guard lock(g_mutex);
    g_cleanups.push_back(cleanup);
}

}  // namespace platform
