#include <cstdio>

#include "platform/console.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

bool HandedOver(DWORD stream) {
    ::HANDLE handle = ::GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void ConnectStandardStreams() {
    const bool input = HandedOver(STD_INPUT_HANDLE);
    const bool output = HandedOver(STD_OUTPUT_HANDLE);
    const bool error = HandedOver(STD_ERROR_HANDLE);
    if ((input && output && error) || !::AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (!input) {
        std::freopen("CONIN$", "r", stdin);
    }
    if (!output) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (!error) {
        std::freopen("CONOUT$", "w", stderr);
    }
}

bool StandardErrorIsTerminal() {
    ::HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace platform
