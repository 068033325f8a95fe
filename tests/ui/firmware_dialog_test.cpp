/*
 * Runs the real main dialog against a recording window backend in a scratch folder. It checks
 * which firmware file and version the dialog shows at start-up, what it asks the file dialog for,
 * and how it reports a chosen file it cannot open. Each test writes files into the folder, queues
 * steps that the backend runs while the dialog is modal, then reads the recorded events. In those
 * events, "text 1002" lines carry the shown path or prompt and "text 1007" lines the shown
 * version.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/resources.h"
#include "platform/startup.h"
#include "platform/window.h"
#include "resources/resource_table.h"
#include "tests/support/program_run.h"
#include "tests/support/recording_window_backend.h"
#include "tests/support/scoped_env.h"
#include "ui/updater_dlg.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RecordingWindowBackend;

// The main dialog run in a folder of its own, with no drives, in English unless a test says
// otherwise; the recording backend runs the test's steps while the dialog is open.
class FirmwareDialog : public testing::Test {
  protected:
    // Locale and drive list are set before the platform starts. The working directory moves into
    // the test folder so that the start-up search sees only the files the test wrote.
    void SetUp() override {
        m_env.SetLocaleByLcAll("C");
        m_env.Set("VELM_DRIVES", testsupport::kNoDrives);
        platform::RegisterResources(ProgramResources());
        m_backend = &RecordingWindowBackend::Install();
        m_previous = fs::current_path();
        fs::current_path(m_folder.Path());
        std::string error;
        // A fatal failure in SetUp skips the test body, so no dialog runs on a platform that did
        // not start.
        ASSERT_TRUE(platform::StartPlatform(error)) << error;
    }

    void TearDown() override {
        platform::StopPlatform();
        fs::current_path(m_previous);
    }

    // The catalog and the texts held in the code both follow it.
    void SetLocale(const std::string& locale) { m_env.Set("LC_ALL", locale); }

    // Steps are moved into the backend and the list is emptied, so a second call in the same test,
    // as in the locale loop, does not replay earlier steps.
    std::vector<std::string> RunDialog() {
        m_backend->Clear();
        for (auto& step : m_steps) {
            m_backend->Then(std::move(step));
        }
        m_steps.clear();
        m_backend->AnswerFileDialog(m_fileDialogAnswer);
        CUpdaterDlg dialog;
        dialog.DoModal();
        // The dialog is local and is destroyed when this function returns, so the global pointer
        // to it is cleared rather than left dangling for the next run.
        g_pMainDlg = nullptr;
        return m_backend->Events();
    }

    std::string InFolder(const std::string& name) const {
        return (m_folder.Path() / name).string();
    }

    testsupport::ScopedEnv m_env;
    testsupport::TempFolder m_folder{"firmware_dialog"};
    fs::path m_previous;
    RecordingWindowBackend* m_backend = nullptr;
    std::vector<std::function<void()>> m_steps;
    // An empty optional answers the file dialog as if the person had cancelled it.
    std::optional<std::string> m_fileDialogAnswer;
};

using Lines = std::vector<std::string>;

TEST_F(FirmwareDialog, StartUpShowsTheNewestFile) {
    m_folder.Write("Q47AB1CD.127", "firmware");
    m_folder.Write("Q47AB1CD.130", "firmware");
    RunDialog();
    // Of the two matching files only the higher one is shown, once; its extension 130 appears in
    // the version label as 1.30.
    EXPECT_EQ(m_backend->EventsStartingWith("text 1002 "),
              Lines{"text 1002 " + InFolder("Q47AB1CD.130")});
    EXPECT_EQ(m_backend->EventsStartingWith("text 1007 "), Lines{"text 1007 1.30"});
}

// This file's name differs from the firmware names in the other tests only in its sixth character.
TEST_F(FirmwareDialog, StartUpWithoutAFileAsksForOneInTheCatalogsLanguage) {
    m_folder.Write("Q47AB0CD.128", "kernel");  // a kernel file is never found
    for (const auto& [locale, text] :
         {std::pair<const char*, const char*>{"C", "Select firmware file to update"},
          {"ja_JP.UTF-8", "ファームウェアファイルを選択してください"}}) {
        SCOPED_TRACE(locale);
        // The same start-up runs once per locale. The prompt placed in the path label comes from
        // the message catalog, so it follows LC_ALL.
        SetLocale(locale);
        RunDialog();
        EXPECT_EQ(m_backend->EventsStartingWith("text 1002 "),
                  Lines{std::string("text 1002 ") + text});
        EXPECT_EQ(m_backend->EventsStartingWith("text 1007 "), Lines{})
            << "the version label stays empty";
    }
}

// The search counts the version from the start of the name, the file dialog from the end of the
// path: a thirteen-character name shows differently.
TEST_F(FirmwareDialog, ThirteenCharacterNameBySearchAndByDialog) {
    const std::string path = m_folder.Write("Q47AB1CDE.128", "firmware").string();
    m_fileDialogAnswer = path;
    m_steps.push_back([] { platform::ClickButton(g_pMainDlg->m_btnOpenFile.GetSafeHwnd()); });
    RunDialog();
    // The path label is set twice, first by the start-up search and then by the file dialog's
    // choice. The version label shows the two different readings, and no error box appears for the
    // longer name.
    EXPECT_EQ(m_backend->EventsStartingWith("text 1002 "),
              (Lines{"text 1002 " + path, "text 1002 " + path}));
    EXPECT_EQ(m_backend->EventsStartingWith("text 1007 "),
              (Lines{"text 1007 .128", "text 1007 1.28"}));
    EXPECT_EQ(m_backend->EventsStartingWith("box "), Lines{});
}

TEST_F(FirmwareDialog, OpenFirmwareFileAsksWithTheFileDialogsFixedSettings) {
    m_steps.push_back([] { platform::ClickButton(g_pMainDlg->m_btnOpenFile.GetSafeHwnd()); });
    RunDialog();
    ASSERT_EQ(m_backend->FileDialogRequests().size(), 1u);
    const platform::FileDialogRequest& request = m_backend->FileDialogRequests()[0];
    EXPECT_TRUE(request.open);
    EXPECT_EQ(request.defaultExtension, "q47??1*.*");
    EXPECT_EQ(request.initialFileName, "q47??1*.*");
    EXPECT_EQ(request.flags, 6u);
    EXPECT_EQ(request.filter, "firmware file(q47??1*.*)|q47??1*.*|");
}

TEST_F(FirmwareDialog, CancelledFileDialogChangesNothing) {
    m_folder.Write("Q47AB1CD.128", "firmware");
    m_fileDialogAnswer = std::nullopt;
    m_steps.push_back([] { g_pMainDlg->OnOpenFirmwareFile(); });
    RunDialog();
    // Cancelling leaves the labels as the start-up search set them: one event each, with no second
    // setting.
    EXPECT_EQ(m_backend->EventsStartingWith("filedialog "), Lines{"filedialog (cancelled)"});
    EXPECT_EQ(m_backend->EventsStartingWith("text 1002 "),
              Lines{"text 1002 " + InFolder("Q47AB1CD.128")});
    EXPECT_EQ(m_backend->EventsStartingWith("text 1007 "), Lines{"text 1007 1.28"});
    EXPECT_EQ(m_backend->EventsStartingWith("box "), Lines{});
}

// An unreadable choice is reported (box, then log line), and still shown so that Start stays
// possible.
TEST_F(FirmwareDialog, UnreadableChoiceIsReportedAndStillShown) {
    // Two unreadable choices are tried: a file inside a folder that does not exist, and a name
    // that is really a folder.
    for (const std::string& path : {InFolder("missing/Q47AB1CD.131"), InFolder("Q47AB1CD.131")}) {
        SCOPED_TRACE(path);
        fs::create_directories(InFolder("Q47AB1CD.131"));  // a folder cannot be opened as a file
        m_fileDialogAnswer = path;
        std::string logBefore;
        m_steps.push_back([&] {
            // The log is read inside the step because start-up has already written to it by then.
            // The expected log text is that earlier text plus the failure line.
            logBefore = g_pMainDlg->m_strLog;
            g_pMainDlg->OnOpenFirmwareFile();
        });
        const Lines events = RunDialog();
        const std::size_t asked = testsupport::FindLine(events, "filedialog ");
        // At least five events must follow the file-dialog request, plus one more, before the
        // slice below is taken.
        ASSERT_LT(asked + 5, events.size());
        EXPECT_EQ(Lines(events.begin() + asked, events.begin() + asked + 5),
                  (Lines{"filedialog " + path, "box Error|File Q47AB1CD.131 open failure|0",
                         "text 1005 " + logBefore + "\r\n Q47AB1CD.131 open failure",
                         "text 1002 " + path, "text 1007 1.31"}));
    }
}

}  // namespace
