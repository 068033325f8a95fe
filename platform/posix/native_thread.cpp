/*
 * Runs body on a detached thread, answering false when std::thread throws because no thread could
 * be made.
 */
#include "platform/native/native_thread.h"

#include <exception>
#include <thread>
#include <utility>

namespace platform::native {

bool StartDetachedThread(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace platform::native
