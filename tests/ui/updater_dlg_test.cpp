/*
 * Drives the complete main dialog through a recording window backend, restarting the platform on a
 * chosen set of simulated drives. It checks the start-up order, the about item in the system menu,
 * refusal to close during an update, icon handling, the path taken when the transfer buffer cannot
 * be allocated, and InitInstance. RunDialog makes the dialog the application's main window for its
 * modal run and returns every recorded event. Steps queued with Then run while the dialog is open.
 * TearDown switches off allocation injection, stops the platform and restores the working
 * directory.
 */
#include "ui/updater_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/memory_testing.h"
#include "platform/startup.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_object.h"
#include "resources/resource_ids.h"
#include "resources/resource_table.h"
#include "tests/support/program_run.h"
#include "tests/support/recording_window_backend.h"
#include "tests/support/scoped_env.h"
#include "transport/transfer_buffers.h"
#include "ui/updater_app.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RecordingWindowBackend;
using testsupport::TempFolder;

// Five successive states of the log control as the attention block is written one paragraph at a
// time, each event carrying the whole log so far.
const std::vector<std::string> kAttention = {
    "text 1005                         [ATTENTION]",
    "text 1005                         [ATTENTION]"
    "\r\nDo not turn off/reset computer and drive during update.",
    "text 1005                         [ATTENTION]"
    "\r\nDo not turn off/reset computer and drive during update."
    "\r\n\r\nClose all other applications.",
    "text 1005                         [ATTENTION]"
    "\r\nDo not turn off/reset computer and drive during update."
    "\r\n\r\nClose all other applications.\r\n\r\nClose all other windows.",
    "text 1005                         [ATTENTION]"
    "\r\nDo not turn off/reset computer and drive during update."
    "\r\n\r\nClose all other applications.\r\n\r\nClose all other windows."
    "\r\n\r\nRemove disc from drive.",
};

class UpdaterDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        m_env.SetLocaleByLcAll("C");
        platform::RegisterResources(ProgramResources());
        m_backend = &RecordingWindowBackend::Install();
        m_previous = fs::current_path();
        fs::current_path(m_folder.Path());
        // The platform first starts with an empty drive list; tests that need a drive restart it
        // through StartWithDrives.
        StartWithDrives("");
    }

    void TearDown() override {
        platform::testing::FailNthGlobalAlloc(0);
        platform::StopPlatform();
        fs::current_path(m_previous);
    }

    void StartWithDrives(const std::string& drives) {
        // Stopping first lets this be called again after SetUp with a different drive list.
        platform::StopPlatform();
        m_env.Set("VELM_DRIVES", drives);
        std::string error;
        ASSERT_TRUE(platform::StartPlatform(error)) << error;
    }

    // Runs the dialog as the application's main window, as InitInstance does; returns the
    // events from the dialog's creation to its end.
    std::vector<std::string> RunDialog(CUpdaterDlg& dialog) {
        theApp.m_pMainWnd = &dialog;
        EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
        // Cleared so that the application does not keep pointing at a dialog that the caller will
        // destroy.
        theApp.m_pMainWnd = nullptr;
        return m_backend->Events();
    }

    TempFolder m_folder{"updater_dialog"};
    fs::path m_previous;
    RecordingWindowBackend* m_backend = nullptr;
    testsupport::ScopedEnv m_env;
};

TEST_F(UpdaterDialogTest, InitialisesInOrder) {
    StartWithDrives("D=" +
                    testsupport::WriteSimProfile(m_folder, "d.json", {{"revision", "1.20"}}));
    m_folder.Write("Q47AB1CD.128", "firmware");
    CUpdaterDlg dialog;
    // Runs after the dialog's initialisation. By then the dialog has registered itself as the main
    // dialog, taken code page 437, allocated its transfer buffer and set one icon as both the big
    // and the small window icon.
    m_backend->Then([&] {
        EXPECT_EQ(g_pMainDlg, &dialog);
        EXPECT_EQ(dialog.m_nOemCodePage, 437u);
        EXPECT_NE(dialog.m_TransferBuffers.pTransferBuf(), nullptr);
        const platform::HWND window = dialog.GetSafeHwnd();
        ASSERT_NE(dialog.m_hIcon, nullptr);
        EXPECT_EQ(window->bigIcon, dialog.m_hIcon);
        EXPECT_EQ(window->smallIcon, dialog.m_hIcon);
    });
    std::vector<std::string> expected =
        testsupport::MainDialogOpening(fs::current_path() / "Q47AB1CD.128");
    // The expected run is the opening for the newest firmware file, then the attention block, then
    // the dialog ending with code 2, IDCANCEL.
    expected.insert(expected.end(), kAttention.begin(), kAttention.end());
    expected.push_back("end 102 2");
    EXPECT_EQ(RunDialog(dialog), expected);
    EXPECT_EQ(dialog.m_TransferBuffers.pTransferBuf(), nullptr)
        << "closing frees the transfer buffers";
}

TEST_F(UpdaterDialogTest, NoAboutItemWithoutCatalogText101) {
    const platform::ResourceTable& full = ProgramResources();
    std::vector<platform::CatalogEntry> catalog;
    for (const platform::CatalogEntry& entry : full.catalog) {
        if (entry.id != IDS_ABOUTBOX) {
            catalog.push_back(entry);
        }
    }
    // Same dialogs, icons and version as the program's table, minus only the about-box string.
    const platform::ResourceTable without{full.dialogs, catalog, full.icons, full.version};
    platform::RegisterResources(without);
    CUpdaterDlg dialog;
    const std::vector<std::string> events = RunDialog(dialog);
    // The full table is registered again straight after the run.
    platform::RegisterResources(full);
    EXPECT_TRUE(m_backend->EventsStartingWith("menu").empty());
    // Range is the second event, so no menu event came between the dialog's creation and the
    // progress range.
    EXPECT_EQ(events.at(1), "range 0 100");
}

TEST_F(UpdaterDialogTest, AboutBoxOpensForSystemCommands16To31Only) {
    struct Case {
        platform::UINT command;
        bool opensAbout;
    };
    // 16 through 31 open the about box, while 15 and 32 do not. 0x10010, whose low sixteen bits
    // are 16, opens it as well; SC_MOVE does not.
    const Case cases[] = {{16, true},
                          {17, true},
                          {31, true},
                          {15, false},
                          {32, false},
                          {0x10010, true},
                          {platform::SC_MOVE, false}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.command);
        m_backend->Clear();
        CUpdaterDlg dialog;
        std::size_t before = 0;
        m_backend->Then([&] {
            before = m_backend->Events().size();
            platform::SendSystemCommand(dialog.GetSafeHwnd(), row.command);
        });
        const std::vector<std::string> events = RunDialog(dialog);
        const std::vector<std::string> during(events.begin() + before, events.end());
        if (row.opensAbout) {
            // The about dialog, 100, opens and ends with code 2, and then the main dialog ends.
            EXPECT_EQ(during, (std::vector<std::string>{"dialog 100", "end 100 2", "end 102 2"}));
        } else {
            EXPECT_EQ(during, (std::vector<std::string>{"end 102 2"}));
        }
    }
}

// A disc in the drive: the worker's box holds the update while the close command comes.
TEST_F(UpdaterDialogTest, CancelIsRefusedWhileAnUpdateRuns) {
    StartWithDrives("D=" + testsupport::WriteSimProfile(
                               m_folder, "d.json", {{"revision", "1.20"}, {"disc", "loaded"}}));
    m_folder.Write("Q47AB1CD.130", "firmware");
    CUpdaterDlg dialog;
    bool refused = false;
    m_backend->Then(
        [&] { platform::ClickButton(platform::GetDlgItem(dialog.GetSafeHwnd(), IDC_START)); });
    // The worker shows this box while the update runs. A cancel sent during it must leave the
    // dialog open and keep its buffer.
    m_backend->WhileBoxShows("Disc is in drive", [&] {
        EXPECT_TRUE(dialog.IsUpdating());
        platform::SendCancelCommand(dialog.GetSafeHwnd());
        refused = !dialog.GetSafeHwnd()->ended;
        EXPECT_NE(dialog.m_TransferBuffers.pTransferBuf(), nullptr) << "buffer kept while refused";
    });
    // This step queues itself again while any thread is still running, so the dialog closes only
    // after the worker has finished.
    std::function<void()> waitForWorker = [&] {
        if (platform::RunningThreadCount() > 0) {
            m_backend->Then(waitForWorker);
        }
    };
    m_backend->Then(waitForWorker);
    const std::vector<std::string> events = RunDialog(dialog);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(dialog.IsUpdating());
    EXPECT_EQ(events.back(), "end 102 2");
    // The buffer is freed by the close that follows the worker's end.
    EXPECT_EQ(dialog.m_TransferBuffers.pTransferBuf(), nullptr);
}

TEST_F(UpdaterDialogTest, DragIconIsTheProgramIcon) {
    CUpdaterDlg dialog;
    m_backend->Then([&] {
        EXPECT_EQ(dialog.WindowProc(platform::WM_QUERYDRAGICON, 0, 0),
                  reinterpret_cast<platform::LRESULT>(dialog.m_hIcon));
    });
    RunDialog(dialog);
}

TEST_F(UpdaterDialogTest, MinimisedItPaintsItsIconInTheMiddleOfItsClientArea) {
    CUpdaterDlg dialog;
    m_backend->Then([&] {
        // 251 x 211 dialog units are 377 x 343 pixels; the icon is 32 x 32.
        EXPECT_TRUE(platform::SetMinimized(dialog.GetSafeHwnd(), true));
        EXPECT_TRUE(dialog.IsIconic());
        EXPECT_TRUE(platform::SetMinimized(dialog.GetSafeHwnd(), false));
        EXPECT_FALSE(dialog.IsIconic());
    });
    RunDialog(dialog);
    // Exactly one icon is painted, centred: (377 - 32) / 2 = 172.5 rounds up to 173, and (343 -
    // 32) / 2 = 155.5 rounds up to 156.
    EXPECT_EQ(m_backend->EventsStartingWith("icon "),
              (std::vector<std::string>{"icon 102 128 at 173,156"}));
}

// One allocation-failure run: which global allocation fails, the character-type locale, and the
// expected box event.
struct AllocationCase {
    const char* name;
    int failingAllocation;
    const char* ctype;
    std::string box;
};

// Without its buffers the tool tells the person and ends at once: no drive is touched, no log.
TEST_F(UpdaterDialogTest, RefusesToStartWithoutTransferBuffers) {
    const AllocationCase cases[] = {
        {"transfer buffer, English", 1, "C",
         "box Error|There is not enough memory for the transfer buffers.\r\nvelmtool cannot "
         "start.|0"},
        {"transfer buffer, Japanese literals", 1, "ja_JP.UTF-8",
         "box メモリエラー|転送バッファのメモリを確保できません．\r\nvelmtoolを起動できません．|0"},
    };
    StartWithDrives("D=" +
                    testsupport::WriteSimProfile(m_folder, "d.json", nlohmann::json::object()));
    // With LC_ALL unset, messages stay in the C catalog while LC_CTYPE varies. The menu item keeps
    // its English catalog text, but the box uses literals that follow the character type.
    m_env.Set("LC_ALL", std::nullopt);
    m_env.Set("LC_MESSAGES", "C");
    for (const AllocationCase& row : cases) {
        SCOPED_TRACE(row.name);
        m_backend->Clear();
        m_env.Set("LC_CTYPE", row.ctype);
        // Per the case names, the failing first allocation is the transfer buffer, and start-up
        // stops at that point.
        platform::testing::FailNthGlobalAlloc(row.failingAllocation);
        CUpdaterDlg dialog;
        const std::vector<std::string> events = RunDialog(dialog);
        platform::testing::FailNthGlobalAlloc(0);
        // The opening stops after the progress reset: no file search, attention block or log event
        // appears, only the box and the end.
        EXPECT_EQ(events, (std::vector<std::string>{
                              "dialog 102", "menu 0 ", "menu 16 velmtool version(&A)...",
                              "range 0 100", "progress 0", row.box, "end 102 2"}));
        EXPECT_EQ(dialog.m_TransferBuffers.pTransferBuf(), nullptr);
        EXPECT_TRUE(dialog.m_strLog.empty());
    }
}

TEST_F(UpdaterDialogTest, InitInstanceRunsTheDialogAsMainWindowAndReturnsFalse) {
    m_backend->Then([&] {
        ASSERT_NE(g_pMainDlg, nullptr);
        EXPECT_EQ(theApp.m_pMainWnd, g_pMainDlg);
    });
    // The dialog runs inside InitInstance, and FALSE is returned, as in the usual MFC dialog-based
    // application, so the application ends rather than entering a message loop.
    EXPECT_EQ(theApp.InitInstance(), platform::FALSE);
    EXPECT_EQ(m_backend->Events().front(), "dialog 102");
    EXPECT_EQ(m_backend->Events().back(), "end 102 2");
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

}  // namespace
