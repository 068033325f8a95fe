#include "platform/native/system_error.h"

#include <cerrno>
#include <cstring>

namespace platform::native {

std::uint32_t LastSystemError() {
    return static_cast<std::uint32_t>(errno);
}

void SetSystemError(std::uint32_t code) {
    errno = static_cast<int>(code);
}

std::string SystemErrorText(std::uint32_t code) {
    char buffer[256];
    // The GNU strerror_r, which may answer a text of its own rather than the buffer.
    const char* text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    return text != nullptr && text[0] != '\0' ? text : "error " + std::to_string(code);
}

const char* SystemName() {
    return "Linux";
}

}  // namespace platform::native
