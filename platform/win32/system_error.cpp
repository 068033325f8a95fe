#include "platform/native/system_error.h"

#include "platform/win32/windows_api.h"

namespace platform::native {

std::uint32_t LastSystemError() {
    return ::GetLastError();
}

void SetSystemError(std::uint32_t code) {
    ::SetLastError(code);
}

const char* SystemName() {
    return "Windows";
}

}  // namespace platform::native
