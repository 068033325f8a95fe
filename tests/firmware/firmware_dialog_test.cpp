/*
 * Drives the main updater dialog in-process, with a recording window backend in place of a real
 * toolkit. The backend answers message boxes with OK and file dialogs with a preset answer,
 * keeping every request. On each idle pass its Idle hook runs one queued step against g_pMainDlg,
 * then sends cancel once the queue is empty. Tests queue steps with Step before calling RunDialog.
 * RunDialog starts the platform, clears the global log g_strLog, runs the modal loop until the
 * steps are spent, then stops the platform. SetUp gives each test a freshly emptied folder as
 * working directory, no drives and the C locale.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/startup.h"
#include "platform/window/window_backend.h"
#include "resources/resource_ids.h"
#include "resources/resource_table.h"
#include "ui/progress_log.h"
#include "ui/updater_dlg.h"

namespace {

namespace fs = std::filesystem;

// Answers every message box with OK and every file dialog with the path it is given, records
// both, and runs the test's steps one by one while the main dialog's loop is idle; when the steps
// run out it closes the dialog.
class RecordingBackend : public platform::WindowBackend {
  public:
    std::vector<platform::MessageBoxRequest> boxes;
    std::vector<platform::FileDialogRequest> fileDialogs;
    // Empty means the user cancelled the file dialog.
    std::optional<std::string> fileDialogAnswer;
    std::deque<std::function<void()>> steps;

    void ShowMessageBox(const platform::MessageBoxRequest& request,
                        platform::MessageBoxAnswer answer) override {
        boxes.push_back(request);
        answer(platform::IDOK);
    }
    void ShowFileDialog(const platform::FileDialogRequest& request,
                        platform::FileDialogAnswer answer) override {
        fileDialogs.push_back(request);
        answer(fileDialogAnswer);
    }
    platform::IdleResult Idle() override {
        // Until the dialog has set g_pMainDlg, no step can run, so the loop is told to wait.
        if (g_pMainDlg == nullptr) {
            return platform::IdleResult::Wait;
        }
        if (steps.empty()) {
            // Closing by cancel ends DoModal; any steps queued after this point would never run.
            platform::SendCancelCommand(g_pMainDlg->GetSafeHwnd());
            return platform::IdleResult::Again;
        }
        // The step is taken off the queue before it runs, so steps it adds go behind the rest.
        const std::function<void()> step = std::move(steps.front());
        steps.pop_front();
        step();
        return platform::IdleResult::Again;
    }
};

// Runs the main dialog once in a given folder and language, with no drives, and hands each step
// the dialog while it is open.
class FirmwareDialog : public testing::Test {
  protected:
    void SetUp() override {
        m_previous = fs::current_path();
        // The folder name is fixed, so it is emptied first to drop files left by an earlier run.
        m_folder = fs::path(testing::TempDir()) / "velm_firmware_dialog";
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // The dialog searches the working directory, so relative Touch names land where it looks.
        fs::current_path(m_folder);
        setenv("VELM_DRIVES", "", 1);
        setenv("LC_ALL", "C", 1);
        auto backend = std::make_unique<RecordingBackend>();
        // The raw pointer stays usable after ownership passes to the platform, until TearDown
        // replaces the backend.
        m_backend = backend.get();
        platform::SetWindowBackend(std::move(backend));
        platform::RegisterResources(ProgramResources());
    }

    void TearDown() override {
        platform::SetWindowBackend(nullptr);
        fs::current_path(m_previous);
        unsetenv("VELM_DRIVES");
        unsetenv("LC_ALL");
    }

    void Step(std::function<void(CUpdaterDlg&)> step) {
        // g_pMainDlg is read only when the step runs, and Idle runs steps only once it is set.
        m_backend->steps.push_back([step] { step(*g_pMainDlg); });
    }

    void RunDialog() {
        std::string error;
        ASSERT_TRUE(platform::StartPlatform(error)) << error;
        g_strLog.clear();
        CUpdaterDlg dialog;
        dialog.DoModal();
        // The dialog is destroyed at the end of this function; clearing the pointer stops the next
        // run's Idle from reaching it before the new dialog sets it.
        g_pMainDlg = nullptr;
        platform::StopPlatform();
        // Steps left in the queue mean the dialog closed before the test finished.
        EXPECT_TRUE(m_backend->steps.empty()) << "the dialog ended before every step ran";
    }

    static void Touch(const std::string& name) { std::ofstream(name) << "firmware"; }

    fs::path m_previous;
    fs::path m_folder;
    RecordingBackend* m_backend = nullptr;
};

struct Shown {
    std::string path;
    std::string version;
};

Shown ShownFile(CUpdaterDlg& dialog) {
    return {dialog.m_edtFilePath.GetWindowText(), dialog.m_lblFileVersion.GetWindowText()};
}

// The highest suffix wins, and its three digits become the version: 130 is shown as 1.30.
TEST_F(FirmwareDialog, StartUpShowsTheNewestFile) {
    Touch("Q47AB1CD.127");
    Touch("Q47AB1CD.130");
    Shown shown;
    Step([&](CUpdaterDlg& dialog) { shown = ShownFile(dialog); });
    RunDialog();
    EXPECT_EQ(shown.path, m_folder.string() + "/Q47AB1CD.130");
    EXPECT_EQ(shown.version, "1.30");
}

TEST_F(FirmwareDialog, StartUpWithoutAFileAsksForOneInTheCatalogsLanguage) {
    Touch("Q47AB0CD.128");  // a kernel file is never found
    for (const auto& [locale, text] :
         {std::pair<const char*, const char*>{"C", "Select firmware file to update"},
          {"ja_JP.UTF-8", "ファームウェアファイルを選択してください"}}) {
        SCOPED_TRACE(locale);
        // LC_ALL is changed before each RunDialog; each run shows the prompt in that locale's
        // language.
        setenv("LC_ALL", locale, 1);
        Shown shown;
        Step([&](CUpdaterDlg& dialog) { shown = ShownFile(dialog); });
        RunDialog();
        EXPECT_EQ(shown.path, text);
        EXPECT_EQ(shown.version, "");
    }
}

// The search counts the version from the start of the name, the file dialog from the end of the
// path: a thirteen-character name shows differently.
TEST_F(FirmwareDialog, ThirteenCharacterNameBySearchAndByDialog) {
    Touch("Q47AB1CDE.128");
    const std::string path = m_folder.string() + "/Q47AB1CDE.128";
    m_backend->fileDialogAnswer = path;
    Shown bySearch, byDialog;
    Step([&](CUpdaterDlg& dialog) { bySearch = ShownFile(dialog); });
    Step([&](CUpdaterDlg& dialog) {
        dialog.OnOpenFirmwareFile();
        byDialog = ShownFile(dialog);
    });
    RunDialog();
    EXPECT_EQ(bySearch.path, path);
    EXPECT_EQ(bySearch.version, ".128");
    EXPECT_EQ(byDialog.path, path);
    EXPECT_EQ(byDialog.version, "1.28");
    EXPECT_TRUE(m_backend->boxes.empty());
}

TEST_F(FirmwareDialog, OpenFirmwareFileAsksWithTheFileDialogsFixedSettings) {
    // A cancelled dialog, so only the request itself is checked.
    m_backend->fileDialogAnswer = std::nullopt;
    // Clicking the button through the platform shows the click reaches the same file dialog as
    // calling OnOpenFirmwareFile.
    Step([](CUpdaterDlg& dialog) { platform::ClickButton(dialog.m_btnOpenFile.GetSafeHwnd()); });
    RunDialog();
    ASSERT_EQ(m_backend->fileDialogs.size(), 1u);
    const platform::FileDialogRequest& request = m_backend->fileDialogs[0];
    EXPECT_TRUE(request.open);
    EXPECT_EQ(request.defaultExtension, "q47??1*.*");
    EXPECT_EQ(request.initialFileName, "q47??1*.*");
    EXPECT_EQ(request.flags, 6u);
    EXPECT_EQ(request.filter, "firmware file(q47??1*.*)|q47??1*.*|");
}

TEST_F(FirmwareDialog, CancelledFileDialogChangesNothing) {
    Touch("Q47AB1CD.128");
    m_backend->fileDialogAnswer = std::nullopt;
    Shown before, after;
    Step([&](CUpdaterDlg& dialog) {
        before = ShownFile(dialog);
        dialog.OnOpenFirmwareFile();
        after = ShownFile(dialog);
    });
    RunDialog();
    EXPECT_EQ(after.path, before.path);
    EXPECT_EQ(after.version, "1.28");
    EXPECT_TRUE(m_backend->boxes.empty());
}

// An unreadable choice is reported, and still shown so that Start stays possible.
TEST_F(FirmwareDialog, UnreadableChoiceIsReportedAndStillShown) {
    const std::string path = m_folder.string() + "/missing/Q47AB1CD.131";
    m_backend->fileDialogAnswer = path;
    Shown shown;
    std::string logBefore, logAfter;
    Step([&](CUpdaterDlg& dialog) {
        logBefore = g_strLog;
        dialog.OnOpenFirmwareFile();
        shown = ShownFile(dialog);
        logAfter = g_strLog;
    });
    RunDialog();
    ASSERT_EQ(m_backend->boxes.size(), 1u);
    EXPECT_EQ(m_backend->boxes[0].text, "File Q47AB1CD.131 open failure");
    EXPECT_EQ(m_backend->boxes[0].caption, "Error");
    // The log gains one line naming only the file's tail, not the folder path.
    EXPECT_EQ(logAfter, logBefore + "\r\n Q47AB1CD.131 open failure");
    EXPECT_EQ(shown.path, path);
    EXPECT_EQ(shown.version, "1.31");
}

struct ReportCase {
    const char* name;
    int result;
    std::string path;
    bool japanese;  // the language of the catalog and of the texts held in the code
    std::optional<std::string> boxText;  // none: no box
    std::string boxCaption;
    std::string logLine;  // appended to the log
};

// Open failures name the path's last 12 bytes: "/firmware/files/Q47AB1CD.128" shows as
// Q47AB1CD.128, while the eight-byte "fw/a.128" is shown whole. An empty path with result 5 shows
// the prompt instead. Results 0 to 4 each put their own name text into a box but add nothing to
// the log. The Japanese form joins its two lines with a lone CR. Results 7, 10 and -1 do nothing.
const ReportCase REPORT_CASES[] = {
    {"open failure names the file's tail", 5, "/fw/dir/Q47AB1CD.128", false,
     "File Q47AB1CD.128 open failure", "Error", "\r\n Q47AB1CD.128 open failure"},
    {"open failure in Japanese", 5, "/fw/dir/Q47AB1CD.128", true,
     "ファームウェアファイル：Q47AB1CD.128を開くことができませんでした．", "ファイルオープンエラー",
     "\r\nファームウェアファイル : Q47AB1CD.128 を開くことができませんでした"},
    {"open failure of the empty kernel path of a short path", 5, "", false,
     "Select firmware file to update", "Update stopped", "\r\nSelect firmware file to update"},
    {"hardware mismatch", 6, "/fw/Q47AB1CD.128", false, "Improper Hardware Version",
     "Update stopped", "\r\nImproper Hardware Version"},
    {"hardware mismatch in Japanese", 6, "/fw/Q47AB1CD.128", true,
     "ハードウェアバージョンが一致しませんでした", "ハードウェアバージョンエラー",
     "\r\nハードウェアバージョンが一致しませんでした"},
    {"maker's edition", 0, "/fw/Q47AB1CD.128", false,
     "Improper firmware file : Q47AB1CD.128\r\nPlease use firmware data for Halvern ",
     "Update stopped", ""},
    {"K edition", 1, "/fw/Q47AB1CD.128", false,
     "Improper firmware file : Q47AB1CD.128\r\nPlease use firmware data for KERA    ",
     "Update stopped", ""},
    {"T edition, long path cut to 12 bytes", 2, "/firmware/files/Q47AB1CD.128", false,
     "Improper firmware file : Q47AB1CD.128\r\nPlease use firmware data for TOLVEX  ",
     "Update stopped", ""},
    {"U edition, short path shown whole", 3, "fw/a.128", false,
     "Improper firmware file : fw/a.128\r\nPlease use firmware data for ULMOR   ", "Update stopped",
     ""},
    {"V edition", 4, "/fw/Q47AB1CD.128", false,
     "Improper firmware file : Q47AB1CD.128\r\nPlease use firmware data for VESKA   ",
     "Update stopped", ""},
    {"maker's edition in Japanese", 0, "/fw/Q47AB1CD.128", true,
     "ファームウェアファイルQ47AB1CD.128を書き込むことはできません．\rHalvern "
     "ドライブ用のファームウェアファイルをご使用下さい．",
     "モデル名不一致", ""},
    {"T edition in Japanese", 2, "/fw/Q47AB1CD.128", true,
     "ファームウェアファイルQ47AB1CD.128を書き込むことはできません．\rTOLVEX  "
     "ドライブ用のファームウェアファイルをご使用下さい．",
     "モデル名不一致", ""},
    {"V edition in Japanese", 4, "/fw/Q47AB1CD.128", true,
     "ファームウェアファイルQ47AB1CD.128を書き込むことはできません．\rVESKA   "
     "ドライブ用のファームウェアファイルをご使用下さい．",
     "モデル名不一致", ""},
    {"7 shows nothing", 7, "/fw/Q47AB1CD.128", false, std::nullopt, "", ""},
    {"10 shows nothing", 10, "/fw/Q47AB1CD.128", false, std::nullopt, "", ""},
    {"10 shows nothing in Japanese", 10, "/fw/Q47AB1CD.128", true, std::nullopt, "", ""},
    {"a negative value shows nothing", -1, "/fw/Q47AB1CD.128", false, std::nullopt, "", ""},
};

TEST_F(FirmwareDialog, ReportImproperFirmwareTellsWhyACheckFailed) {
    // Rows are grouped by language because LC_ALL is set before each RunDialog. Each language's
    // rows run as steps of one dialog, so boxes and log are compared against counts taken just
    // before each row.
    for (const bool japanese : {false, true}) {
        setenv("LC_ALL", japanese ? "ja_JP.UTF-8" : "C", 1);
        for (const ReportCase& c : REPORT_CASES) {
            if (c.japanese != japanese) {
                continue;
            }
            Step([this, &c](CUpdaterDlg& dialog) {
                const std::size_t boxesBefore = m_backend->boxes.size();
                const std::string logBefore = g_strLog;
                dialog.ReportImproperFirmware(c.result, c.path.c_str());
                const std::string shownLog = dialog.m_edtLog.GetWindowText();
                SCOPED_TRACE(c.name);
                EXPECT_EQ(g_strLog, logBefore + c.logLine);
                if (!c.boxText) {
                    EXPECT_EQ(m_backend->boxes.size(), boxesBefore);
                    return;
                }
                ASSERT_EQ(m_backend->boxes.size(), boxesBefore + 1);
                EXPECT_EQ(m_backend->boxes.back().text, *c.boxText);
                EXPECT_EQ(m_backend->boxes.back().caption, c.boxCaption);
                EXPECT_EQ(m_backend->boxes.back().type, platform::MB_OK);
                EXPECT_EQ(m_backend->boxes.back().owner, dialog.GetSafeHwnd());
                // The shown log is compared only for rows that append to it.
                if (!c.logLine.empty()) {
                    EXPECT_EQ(shownLog, g_strLog);
                }
            });
        }
        RunDialog();
    }
}

}  // namespace
