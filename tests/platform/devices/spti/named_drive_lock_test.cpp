// The Windows drive lock (platform/devices/spti/named_drive_lock): readers share a drive, a writer
// has it alone, between two holders of one program and between programs, and a program that dies
// holding it, or in the middle of an attempt, lets it go. Each test has letters of its own: the
// tests of a run share the machine's global namespace.

#include "platform/devices/spti/named_drive_lock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// clang-format off
#include <windows.h>
// clang-format on

namespace {

using platform::devices::spti::NamedDriveLock;

enum class Hold { Nothing, Shared, Exclusive };

bool Take(NamedDriveLock& lock, Hold hold) {
    return hold == Hold::Nothing ||
           (hold == Hold::Exclusive ? lock.TryExclusive() : lock.TryShared());
}

TEST(NamedDriveLock, ReadersShareAWriterIsAlone) {
    struct Case {
        const char* name;
        Hold first;
        Hold second;
        bool taken;
    } const cases[] = {
        {"a free drive", Hold::Nothing, Hold::Exclusive, true},
        {"readers share", Hold::Shared, Hold::Shared, true},
        {"a reader keeps a writer out", Hold::Shared, Hold::Exclusive, false},
        {"a writer keeps a reader out", Hold::Exclusive, Hold::Shared, false},
        {"a writer keeps another writer out", Hold::Exclusive, Hold::Exclusive, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto first = std::make_unique<NamedDriveLock>('K');
        NamedDriveLock second('K');
        ASSERT_TRUE(Take(*first, row.first));
        EXPECT_EQ(Take(second, row.second), row.taken);
        first.reset();
        EXPECT_TRUE(Take(second, row.second)) << "once the first lets go";
    }
}

// An attempt replaces what the same lock held: a holder's own read never keeps it from writing.
TEST(NamedDriveLock, AnAttemptReplacesTheLockHeld) {
    NamedDriveLock lock('L');
    NamedDriveLock other('l');
    ASSERT_TRUE(lock.TryShared());
    ASSERT_TRUE(lock.TryExclusive());
    EXPECT_FALSE(other.TryShared()) << "the same drive, by its lower-case letter";
    EXPECT_TRUE(NamedDriveLock('M').TryExclusive()) << "another drive is free";
    ASSERT_TRUE(lock.TryShared());
    EXPECT_TRUE(other.TryShared()) << "the writer became a reader";
    EXPECT_FALSE(lock.TryExclusive()) << "and now the other reader is in the way";
    EXPECT_TRUE(other.TryExclusive()) << "the failed attempt let go of the read it held";
}

// What the program started by AnotherProgramAndItsDeath holds; set in its environment only.
constexpr wchar_t kHolderVariable[] = L"VELM_TEST_LOCK_HOLDER";
constexpr char kHolderLetter = 'N';
constexpr wchar_t kHolderGuard[] = L"Global\\velmtool-drive-N-guard";

std::wstring ReadyEventName(DWORD parent) {
    return L"Local\\velmtool-test-lock-holder-" + std::to_wstring(parent);
}

// Not a test of its own: the program that AnotherProgramAndItsDeath starts and kills. It takes
// what its variable says ("shared", "exclusive" or "guard" followed by its starter's process id),
// says so, and waits.
TEST(NamedDriveLockHolder, HoldsUntilKilled) {
    wchar_t value[64] = {};
    if (GetEnvironmentVariableW(kHolderVariable, value, 64) == 0) {
        GTEST_SKIP() << "only in the program that AnotherProgramAndItsDeath starts";
    }
    const std::wstring text(value);
    const std::wstring mode = text.substr(0, text.find(L' '));
    const DWORD parent = std::stoul(text.substr(text.find(L' ') + 1));
    NamedDriveLock lock(kHolderLetter);
    HANDLE guard = nullptr;
    if (mode == L"guard") {
        guard = CreateMutexW(nullptr, FALSE, kHolderGuard);
        ASSERT_NE(guard, nullptr);
        ASSERT_EQ(WaitForSingleObject(guard, 60000), WAIT_OBJECT_0);
    } else {
        ASSERT_TRUE(mode == L"exclusive" ? lock.TryExclusive() : lock.TryShared());
    }
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, ReadyEventName(parent).c_str());
    ASSERT_NE(ready, nullptr);
    // Killed by its starter; should the starter end first, this program ends with it.
    const HANDLE starter = OpenProcess(SYNCHRONIZE, FALSE, parent);
    ASSERT_NE(starter, nullptr);
    SetEvent(ready);
    WaitForSingleObject(starter, INFINITE);
}

TEST(NamedDriveLock, AnotherProgramAndItsDeath) {
    struct Case {
        const char* name;
        const wchar_t* mode;
        bool shared;
        bool exclusive;
    } const cases[] = {
        {"a reader in another program", L"shared", true, false},
        {"a writer in another program", L"exclusive", false, false},
        {"another program in the middle of an attempt", L"guard", false, false},
    };
    wchar_t self[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const HANDLE ready =
        CreateEventW(nullptr, FALSE, FALSE, ReadyEventName(GetCurrentProcessId()).c_str());
    ASSERT_NE(ready, nullptr);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::wstring holds =
            std::wstring(row.mode) + L" " + std::to_wstring(GetCurrentProcessId());
        SetEnvironmentVariableW(kHolderVariable, holds.c_str());
        std::wstring commandLine =
            L"\"" + std::wstring(self) + L"\" --gtest_filter=NamedDriveLockHolder.HoldsUntilKilled";
        // The holder's own output would only interleave with this test's.
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        PROCESS_INFORMATION child{};
        const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                            nullptr, nullptr, &startup, &child);
        SetEnvironmentVariableW(kHolderVariable, nullptr);
        ASSERT_TRUE(started);
        const HANDLE either[] = {ready, child.hProcess};
        const DWORD woken = WaitForMultipleObjects(2, either, FALSE, 60000);
        if (woken == WAIT_OBJECT_0) {
            NamedDriveLock lock(kHolderLetter);
            EXPECT_EQ(lock.TryShared(), row.shared);
            EXPECT_EQ(lock.TryExclusive(), row.exclusive);
        } else {
            ADD_FAILURE() << "the holder did not say it holds the lock";
        }
        // The guard is kept in being across the holder's death, as by a program that waits for it
        // then: a guard its holder died with is left abandoned, not dropped.
        const HANDLE guard = CreateMutexW(nullptr, FALSE, kHolderGuard);
        TerminateProcess(child.hProcess, 1);
        WaitForSingleObject(child.hProcess, 60000);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        EXPECT_TRUE(NamedDriveLock(kHolderLetter).TryExclusive()) << "a dead holder lets go";
        CloseHandle(guard);
    }
    CloseHandle(ready);
}

}  // namespace
