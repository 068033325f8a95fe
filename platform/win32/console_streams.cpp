#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/console.h"
#include "platform/termination.h"
#include "platform/win32/console_events.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

constexpr std::size_t kConsoleBuffer = 16384;

// The console's output code page before the run switched it to UTF-8; 0 when unchanged.
UINT g_formerCodePage = 0;

bool HandedOver(DWORD stream) {
    ::HANDLE handle = ::GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

bool IsConsole(DWORD stream) {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(stream), &mode) != FALSE;
}

void RestoreCodePage() {
    if (g_formerCodePage != 0) {
        ::SetConsoleOutputCP(std::exchange(g_formerCodePage, 0));
    }
}

// The program's texts are UTF-8: the console shows them as such, Japanese included, whatever code
// page it had; the console is shared with its starter, which gets its own page back at the end.
// The C library's text mode would translate each byte from its own locale into the console's page
// on the way, and an unbuffered stream hands the console one byte at a time, which it cannot
// decode: a console stream is written in binary (the console itself starts new lines), through a
// buffer that the program's writers flush after each line.
void WriteUtf8ToConsole() {
    bool console = false;
    for (const auto& [stream, file] :
         {std::pair{STD_OUTPUT_HANDLE, stdout}, {STD_ERROR_HANDLE, stderr}}) {
        if (IsConsole(stream)) {
            std::fflush(file);
            _setmode(_fileno(file), _O_BINARY);
            std::setvbuf(file, nullptr, _IOFBF, kConsoleBuffer);
            console = true;
        }
    }
    if (!console) {
        return;
    }
    const UINT former = ::GetConsoleOutputCP();
    if (former == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) {
        return;
    }
    g_formerCodePage = former;
    std::atexit(RestoreCodePage);
    AddTerminationCleanup(RestoreCodePage);
}

void Connect() {
    const bool input = HandedOver(STD_INPUT_HANDLE);
    const bool output = HandedOver(STD_OUTPUT_HANDLE);
    const bool error = HandedOver(STD_ERROR_HANDLE);
    if (!(input && output && error) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        win32::RegisterConsoleEventHandler();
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
    WriteUtf8ToConsole();
}

}  // namespace

void ConnectStandardStreams() {
    static std::once_flag connected;
    std::call_once(connected, Connect);
}

bool StandardErrorIsTerminal() {
    ::HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace platform
