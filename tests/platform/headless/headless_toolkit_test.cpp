/*
 * Checks InstallHeadlessToolkit, which reads a script from VELM_SCRIPT and a transcript path from
 * VELM_TRANSCRIPT. A bad configuration yields one error line naming the variable and installs no
 * window backend. A good one installs a backend and creates the transcript file. The fixture
 * removes any backend after each test.
 */
#include "platform/headless/headless_toolkit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/window/window_backend.h"
#include "tests/support/scoped_env.h"
#include "tests/support/small_dialog.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class HeadlessToolkit : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::RegisterSmallDialogScriptWords(); }
    void TearDown() override { platform::SetWindowBackend(nullptr); }

    std::string Write(const std::string& name, const std::string& text) {
        return m_folder.Write(name, text).string();
    }

    testsupport::TempFolder m_folder;
    // Initialized from m_folder, so it must stay declared after it, since members are built in
    // declaration order.
    const fs::path folder = m_folder.Path();
    testsupport::ScopedEnv env;
};

TEST_F(HeadlessToolkit, BadConfigurationIsOneLineAndInstallsNothing) {
    const std::string good = Write("good.txt", "select 0\nstart\n");
    const std::string bad = Write("bad.txt", "# try\nselect 0\nstart please\n");
    struct Case {
        const char* name;
        std::string script;
        std::string transcript;
        std::string error;
    };
    const Case cases[] = {
        {"a bad line names the variable, the line and the file", bad, "",
         "VELM_SCRIPT, line 3: start takes no argument, not \"please\" (in " + bad + ")"},
        {"a missing script", (folder / "none.txt").string(), "",
         "VELM_SCRIPT: cannot read " + (folder / "none.txt").string() +
             ": No such file or directory"},
        {"a folder as script", folder.string(), "",
         "VELM_SCRIPT: cannot read " + folder.string() + ": it is a folder"},
        {"a transcript that cannot be written", good, (folder / "no/such/t.jsonl").string(),
         "VELM_TRANSCRIPT: cannot write " + (folder / "no/such/t.jsonl").string() +
             ": No such file or directory"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        env.Set("VELM_SCRIPT", row.script);
        // An empty transcript in the table means no value is passed for VELM_TRANSCRIPT.
        env.Set("VELM_TRANSCRIPT",
                row.transcript.empty() ? std::nullopt : std::optional(row.transcript));
        std::string error;
        EXPECT_FALSE(platform::InstallHeadlessToolkit(error));
        EXPECT_EQ(error, row.error);
        // A refusal must leave no backend installed.
        EXPECT_EQ(platform::GetWindowBackend(), nullptr);
    }
}

TEST_F(HeadlessToolkit, GoodConfigurationInstallsTheBackendAndCreatesTheTranscript) {
    // The script holds only wait, because the test checks installation rather than a run.
    env.Set("VELM_SCRIPT", Write("good.txt", "wait\n"));
    env.Set("VELM_TRANSCRIPT", (folder / "t.jsonl").string());
    std::string error;
    ASSERT_TRUE(platform::InstallHeadlessToolkit(error)) << error;
    EXPECT_NE(platform::GetWindowBackend(), nullptr);
    EXPECT_TRUE(fs::exists(folder / "t.jsonl"));
}

}  // namespace
