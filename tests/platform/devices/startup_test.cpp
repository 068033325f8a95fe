/*
 * Checks that StartPlatform reads VELM_CLOCK, VELM_DRIVES and VELM_TRACE from the environment and
 * either starts or refuses with a single-line error that names the variable. A failed start must
 * leave no device trace open. StopPlatform is called after every attempt, including failed ones.
 */
#include "platform/startup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/devices/device_trace.h"
#include "platform/files.h"
#include "platform/threads.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace platform;
using Value = std::optional<std::string>;

TEST(StartupTest, BadConfigurationIsOneLineNamingTheVariable) {
    struct Case {
        const char* name;
        Value clock, drives, trace;
        const char* error;  // a prefix when it ends in "*"
    };
    // An empty Value ({}) gives Set no value at all, while "" sets the variable to the empty
    // string. The trace row leaves VELM_CLOCK without a value and is still expected to fail on the
    // trace.
    const Case cases[] = {
        {"unknown clock", "fast", "", {}, "VELM_CLOCK: unknown clock 'fast' (use real or virtual)"},
        {"malformed drive map",
         "virtual",
         "E",
         {},
         "VELM_DRIVES, item 1 'E': expected LETTER=TARGET"},
        {"unreadable profile",
         "virtual",
         "D=sim:/nonexistent/drive.json",
         {},
         "VELM_DRIVES, item 1 'D=sim:/nonexistent/drive.json': *"},
        {"trace that cannot be created",
         {},
         "",
         "/nonexistent/trace.jsonl",
         "VELM_TRACE: cannot create '/nonexistent/trace.jsonl': No such file or directory"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        testsupport::ScopedEnv env;
        env.Set("VELM_CLOCK", row.clock);
        env.Set("VELM_DRIVES", row.drives);
        env.Set("VELM_TRACE", row.trace);
        std::string error;
        EXPECT_FALSE(StartPlatform(error));
        std::string expected = row.error;
        // For the unreadable profile, "...': *" becomes the prefix "...': ". The error must start
        // with that prefix and be longer than it, so the cause of the read failure follows.
        if (expected.ends_with("*")) {
            expected.pop_back();
            EXPECT_TRUE(error.starts_with(expected)) << error;
            EXPECT_GT(error.size(), expected.size()) << "the inner fault is told";
        } else {
            EXPECT_EQ(error, expected);
        }
        // Every refusal, including the prefix-matched one, must fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_FALSE(devices::DeviceTraceOpen());
        StopPlatform();
    }
}

TEST(StartupTest, SoundConfigurationSetsTheClockAndNoDrives) {
    testsupport::ScopedEnv env;
    env.Set("VELM_CLOCK", "virtual");
    env.Set("VELM_DRIVES", testsupport::kNoDrives);
    env.Set("VELM_TRACE", {});
    std::string error;
    ASSERT_TRUE(StartPlatform(error)) << error;
    EXPECT_EQ(GetClockKind(), ClockKind::Virtual);
    // With kNoDrives no drive letter is mapped, so opening the device path for D: fails.
    EXPECT_EQ(CreateFileA("\\\\.\\D:", GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_TRUE(PlatformStartupWarnings().empty());
    // StopPlatform is called twice to check that stopping an already stopped platform does no
    // harm.
    StopPlatform();
    StopPlatform();
    // Set back to Real so that the virtual clock chosen above does not carry into later tests.
    SetClockKind(ClockKind::Real);
}

}  // namespace
