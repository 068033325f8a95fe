// velmtool.exe has a window and no console of its own; velmtool-cli.exe, from the same sources,
// is the console program that a shell or a deployment tool waits for and reads the exit status
// of. Both write into the console they are started from so that Japanese reads right.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/win32app/session_end_window_finder.h"
#include "tools/firmware_generator.h"

// clang-format off
#include <windows.h>
// clang-format on

namespace {

// The Subsystem field of an exe's PE optional header; 0 when the file is not a PE image.
WORD Subsystem(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
    const auto at = [&bytes](std::size_t offset, std::size_t size) {
        unsigned long value = 0;
        for (std::size_t i = 0; i < size && offset + i < bytes.size(); ++i) {
            value |= static_cast<unsigned long>(bytes[offset + i]) << (8 * i);
        }
        return value;
    };
    if (bytes.size() < 0x40 || at(0, 2) != IMAGE_DOS_SIGNATURE) {
        return 0;
    }
    const std::size_t header = at(0x3C, 4);
    const std::size_t optional = header + 4 + sizeof(IMAGE_FILE_HEADER);
    if (at(header, 4) != IMAGE_NT_SIGNATURE || at(optional, 2) != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        return 0;
    }
    return static_cast<WORD>(at(optional + offsetof(IMAGE_OPTIONAL_HEADER64, Subsystem), 2));
}

std::wstring Wide(const std::string& text) {
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    wide.pop_back();
    return wide;
}

std::string Narrow(const std::wstring& text) {
    std::string narrow(
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(),
                        static_cast<int>(narrow.size()), nullptr, nullptr);
    narrow.pop_back();
    return narrow;
}

// Starts the program with the arguments and waits for its end, as a deployment tool does. Its
// three standard streams are `streams` where given; otherwise none is handed over. whileRunning,
// where given, is called with the process's id once it runs. The exit code as GetExitCodeProcess
// reads it; -1 when the program did not start or end within a minute.
long RunAndWait(const std::string& program, const std::string& arguments, HANDLE streams = nullptr,
                const std::function<void(DWORD process)>& whileRunning = {}) {
    std::wstring commandLine = L"\"" + Wide(program) + L"\" " + Wide(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (streams != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = startup.hStdOutput = startup.hStdError = streams;
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, streams != nullptr, 0,
                        nullptr, nullptr, &startup, &process)) {
        return -1;
    }
    CloseHandle(process.hThread);
    if (whileRunning) {
        whileRunning(process.dwProcessId);
    }
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.hProcess, &code)) {
        TerminateProcess(process.hProcess, 1);
        code = static_cast<DWORD>(-1);
    }
    CloseHandle(process.hProcess);
    return static_cast<long>(code);
}

TEST(CompanionTest, TheCompanionIsAConsoleProgramAndTheWindowEditionIsNot) {
    EXPECT_EQ(Subsystem(VELM_CONSOLE_PROGRAM), IMAGE_SUBSYSTEM_WINDOWS_CUI);
    EXPECT_EQ(Subsystem(VELM_WINDOW_PROGRAM), IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(CompanionTest, ItsExitStatusReachesTheProgramThatStartedIt) {
    testsupport::TempFolder folder{"companion_status"};
    const std::string script = folder.Write("script.txt", "close\n").string();
    testsupport::ScopedEnv environment;
    environment.Set("VELM_UI", "headless");
    environment.Set("VELM_DRIVES", testsupport::kNoDrives);
    environment.Set("VELM_SCRIPT", script);
    struct Case {
        const char* arguments;
        long status;
    };
    const Case cases[] = {
        {"--version", 0},
        {"--no-such-option", 2},
        {"", 0},  // the dialog, in the terminal, closed by the script
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.arguments);
        EXPECT_EQ(RunAndWait(VELM_CONSOLE_PROGRAM, row.arguments), row.status);
    }
}

// What a deployment tool reads from the companion on a simulated drive: velmtool's own statuses,
// and 3010 for an update done with --restart-status.
TEST(CompanionTest, DeploymentToolsReadEachOutcome) {
    testsupport::TempFolder folder{"companion_outcomes"};
    std::string error;
    const std::string file = tools::WriteFirmwareFile({}, folder.Path().string(), "", error);
    ASSERT_EQ(error, "");
    testsupport::ScopedEnv environment;
    environment.Set("VELM_CLOCK", "virtual");
    struct Case {
        const char* name;
        nlohmann::json profile;
        const char* arguments;
        long status;
    };
    const Case cases[] = {
        {"a check that would update", {{"revision", "1.20"}}, "check", 0},
        {"a check of a drive at the file's version", {{"revision", "1.30"}}, "check", 3},
        {"a disc in the drive", {{"revision", "1.20"}, {"disc", "loaded"}}, "check", 4},
        {"an update", {{"revision", "1.20"}}, "update --yes", 0},
        {"an update, restart status",
         {{"revision", "1.20"}},
         "update --yes --restart-status",
         3010},
        {"nothing to do, restart status",
         {{"revision", "1.30"}},
         "update --yes --restart-status",
         3},
        {"update without --yes", {{"revision", "1.20"}}, "update", 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string drive = testsupport::WriteSimProfile(folder, "drive.json", row.profile);
        EXPECT_EQ(RunAndWait(VELM_CONSOLE_PROGRAM, std::string(row.arguments) + " --drive \"" +
                                                       drive + "\" --file \"" + file + "\""),
                  row.status);
    }
}

// A logoff or shutdown asks each top-level window, and a console program's handler is not told:
// an unattended update answers through a hidden window of its own, no while the drive is being
// rewritten (on the real clock the restart waits alone keep it so for seconds).
TEST(CompanionTest, AnUnattendedUpdateRefusesTheSessionsEnd) {
    testsupport::TempFolder folder{"companion_session_end"};
    std::string error;
    const std::string file = tools::WriteFirmwareFile({}, folder.Path().string(), "", error);
    ASSERT_EQ(error, "");
    const std::string drive =
        testsupport::WriteSimProfile(folder, "drive.json", {{"revision", "1.20"}});
    testsupport::ScopedEnv environment;
    environment.Set("VELM_CLOCK", "real");
    bool refused = false;
    const auto askUntilRefused = [&refused](DWORD process) {
        for (int tries = 0; tries < 600 && !refused; ++tries) {
            const HWND window = wintest::SessionEndWindowOf(process);
            DWORD_PTR answer = TRUE;
            refused = window != nullptr &&
                      SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                          SMTO_ABORTIFHUNG, 1000, &answer) != 0 &&
                      answer == FALSE;
            if (!refused) {
                Sleep(50);
            }
        }
    };
    EXPECT_EQ(RunAndWait(VELM_CONSOLE_PROGRAM,
                         "update --yes --quiet --drive \"" + drive + "\" --file \"" + file + "\"",
                         nullptr, askUntilRefused),
              0);
    EXPECT_TRUE(refused);
}

// The console's text from its top left corner, as wide characters.
std::wstring ConsoleText(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console, &info);
    std::wstring text(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, text.data(), static_cast<DWORD>(text.size()), {0, 0},
                                &read);
    text.resize(read);
    return text;
}

void ClearConsole(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console, &info);
    DWORD written = 0;
    FillConsoleOutputCharacterW(console, L' ', static_cast<DWORD>(info.dwSize.X) * info.dwSize.Y,
                                {0, 0}, &written);
    SetConsoleCursorPosition(console, {0, 0});
}

// The dialog drawn in the terminal in Japanese, into a console whose code page is the Japanese
// one (932), not UTF-8: the companion writes into the console it was handed, the window edition
// takes its starter's console, and each leaves the console's code page as it found it.
TEST(CompanionConsoleTest, JapaneseReadsRightInAConsoleOfAnotherCodePage) {
    FreeConsole();
    if (!AllocConsole() || !SetConsoleOutputCP(932)) {
        GTEST_SKIP() << "no console with code pages here (Wine has one only on a display)";
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);

    testsupport::TempFolder folder{"companion_console"};
    const std::string script = folder.Write("script.txt", "close\n").string();
    testsupport::ScopedEnv environment;
    environment.Set("VELM_UI", "headless");
    environment.Set("VELM_DRIVES", testsupport::kNoDrives);
    environment.Set("VELM_SCRIPT", script);
    environment.Set("LC_ALL", "ja_JP.UTF-8");
    struct Case {
        const char* name;
        const char* program;
        HANDLE streams;
    };
    const Case cases[] = {
        {"the companion, handed the console", VELM_CONSOLE_PROGRAM, console},
        {"the window edition, taking its starter's console", VELM_WINDOW_PROGRAM, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ClearConsole(console);
        EXPECT_EQ(RunAndWait(row.program, "", row.streams), 0);
        EXPECT_EQ(GetConsoleOutputCP(), 932u);
        const std::wstring text = ConsoleText(console);
        EXPECT_NE(text.find(L"ファームウェアファイル"), std::wstring::npos) << Narrow(text);
    }
    CloseHandle(console);
}

}  // namespace
