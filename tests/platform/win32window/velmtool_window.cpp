/*
 * Runs velmtool.exe as a child process with an edited environment and looks at its windows from
 * outside. VisibleDialogs enumerates the top-level windows whose process is the child's and that
 * are visible and of the dialog class; MainDialog and OwnedDialog pick from that list by owner.
 * The child's handles live in m_process from construction to destruction, which ends a child still
 * running; a failed start leaves them null, so Started is false and WaitForExit returns -1. The
 * text helpers convert between UTF-8 and the wide strings the system's messages use, and WaitUntil
 * polls every 20 ms.
 */
#include "tests/platform/win32window/velmtool_window.h"

#include <map>
#include <thread>

namespace wintest {
namespace {

constexpr std::chrono::milliseconds kPoll(20);

// The environment block: this process's variables with the given ones set or removed, sorted
// by name as Windows expects.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
    auto upper = [](std::wstring name) {
        CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
        return name;
    };
    std::map<std::wstring, std::wstring> variables;  // by upper-cased name
    wchar_t* block = GetEnvironmentStringsW();
    // The block is a run of null-terminated entries ending in an empty one, so the loop stops at
    // the first entry that starts with a null.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        // The search starts at index 1 because Windows keeps entries such as per-drive folders
        // whose names begin with '='; an entry with no other '=' is dropped.
        const std::size_t equals = text.find(L'=', 1);
        if (equals != std::wstring::npos) {
            // Keying by the upper-cased name makes names that differ only in case one variable,
            // and the map's order gives the sorted block; the stored text keeps the entry's own
            // spelling.
            variables[upper(text.substr(0, equals))] = text;
        }
    }
    FreeEnvironmentStringsW(block);
    for (const auto& [name, value] : changes) {
        // An empty value means removal, so a variable cannot be set to the empty string here.
        if (value.empty()) {
            variables.erase(upper(name));
        } else {
            variables[upper(name)] = name + L"=" + value;
        }
    }
    std::wstring result;
    for (const auto& [name, text] : variables) {
        result += text;
        result.push_back(L'\0');
    }
    // The second null after the last entry ends the block.
    result.push_back(L'\0');
    return result;
}

bool IsDialogClass(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    // "#32770" is the system's class name for dialog boxes, message boxes included.
    return std::wstring(name) == L"#32770";
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            // One last check after the deadline, so a condition that came true during the final
            // sleep still counts.
            return done();
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::wstring Wide(const std::string& utf8) {
    // The first call only measures how many wide characters the text needs; the second fills the
    // string.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

std::string WindowText(HWND window) {
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // One extra character leaves room for the terminator that WM_GETTEXT writes.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied =
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    // Cutting to the count actually copied drops the terminator and any text that shrank between
    // the two messages.
    text.resize(static_cast<std::size_t>(copied));
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

std::string ControlText(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? WindowText(control) : std::string();
}

VelmtoolRun::VelmtoolRun(const std::filesystem::path& program, const std::filesystem::path& folder,
                         const std::vector<std::pair<std::wstring, std::wstring>>& variables) {
    // Quoting the program path keeps a path with spaces as a single argument; the buffer stays
    // mutable because CreateProcessW may write to the command line.
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    std::wstring environment = EnvironmentBlock(variables);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, environment.data(), folder.wstring().c_str(),
                        &startup, &m_process)) {
        // Zeroing the handles makes Started false and lets the destructor return at once.
        m_process = PROCESS_INFORMATION{};
    }
}

VelmtoolRun::~VelmtoolRun() {
    if (m_process.hProcess == nullptr) {
        return;
    }
    // A zero timeout only tests whether the child has ended; a running child is terminated and
    // waited for, so its handles close on a finished process.
    if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.hProcess, 1);
        WaitForSingleObject(m_process.hProcess, INFINITE);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

std::vector<HWND> VelmtoolRun::VisibleDialogs() const {
    struct Search {
        DWORD process;
        std::vector<HWND> found;
    } search{m_process.dwProcessId, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == search.process && IsWindowVisible(window) && IsDialogClass(window)) {
                search.found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND VelmtoolRun::MainDialog() const {
    for (HWND window : VisibleDialogs()) {
        // The first unowned visible dialog found is taken as the main window.
        if (GetWindow(window, GW_OWNER) == nullptr) {
            return window;
        }
    }
    return nullptr;
}

HWND VelmtoolRun::OwnedDialog(HWND owner) const {
    for (HWND window : VisibleDialogs()) {
        // A null owner matches nothing, so the unowned main window is never returned as an owned
        // one.
        if (owner != nullptr && GetWindow(window, GW_OWNER) == owner) {
            return window;
        }
    }
    return nullptr;
}

int VelmtoolRun::WaitForExit(std::chrono::milliseconds limit) {
    // A child that never started or that outlives the limit both give -1, which a real exit code
    // could also be.
    if (m_process.hProcess == nullptr ||
        WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(limit.count())) !=
            WAIT_OBJECT_0) {
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    return static_cast<int>(code);
}

}  // namespace wintest
