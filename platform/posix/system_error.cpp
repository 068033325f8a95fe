#include "platform/native/system_error.h"

#include <cerrno>

namespace platform::native {

std::uint32_t LastSystemError() {
    return static_cast<std::uint32_t>(errno);
}

void SetSystemError(std::uint32_t code) {
    errno = static_cast<int>(code);
}

const char* SystemName() {
    return "Linux";
}

}  // namespace platform::native
