// velmtool.exe's Win32 window driven by messages from another program, as a person's clicks
// would drive it: a whole update on a simulated drive, the file-open dialog, the about box from
// the system menu, and the close command and the session's end refused while the update runs. The
// language is the one this test runs in (Wine takes it from LC_ALL); screenshots of each dialog go
// to the screenshots folder.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/platform/win32window/catalog_text.h"
#include "tests/platform/win32window/screen_capture.h"
#include "tests/platform/win32window/velmtool_window.h"
#include "tools/firmware_generator.h"
#include "tools/icon_png.h"

namespace {

namespace fs = std::filesystem;
using wintest::CatalogText;
using wintest::ControlText;
using wintest::VelmtoolRun;
using wintest::WaitUntil;
using wintest::WindowText;

// The file-open dialog's file type list and file name field (the system's own ids).
constexpr int kFileTypeList = 0x470;
constexpr int kFileNameField = 0x47c;

bool Japanese() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

std::string LanguageName() {
    return Japanese() ? "ja" : "en";
}

std::string Catalog(unsigned id) {
    return CatalogText(id, Japanese());
}

// Under Wine, the Japanese layouts' face is an IPA font; the setting must be in place before
// velmtool starts, when Wine reads its font replacements.
void MapTheJapaneseFace() {
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
        return;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Fonts\\Replacements", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    const std::wstring face = wintest::Wide("ＭＳ Ｐゴシック");
    const std::wstring font = L"IPAPGothic";
    RegSetValueExW(key, face.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(font.c_str()),
                   static_cast<DWORD>((font.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

bool SaveScreenshot(HWND window, const std::string& name) {
    const iconpng::Picture picture = wintest::CaptureClientArea(window);
    if (picture.rgba.empty()) {
        return false;
    }
    const std::vector<std::uint8_t> png = iconpng::EncodePng(picture);
    fs::create_directories(VELM_SCREENSHOTS);
    std::ofstream out(fs::path(VELM_SCREENSHOTS) / (name + "_" + LanguageName() + ".png"),
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out.flush());
}

// What a person's click on a button sends.
void Click(HWND button) {
    ASSERT_NE(button, nullptr);
    SendMessageW(button, BM_CLICK, 0, 0);
}

class WindowUpdate : public testing::Test {
  protected:
    static void SetUpTestSuite() { MapTheJapaneseFace(); }

    void SetUp() override {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        m_folder =
            fs::temp_directory_path() /
            ("velm-win32window-" + std::to_string(GetCurrentProcessId()) + "-" + test->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        std::string error;
        ASSERT_FALSE(tools::WriteFirmwareFile({}, m_folder.string(), "", error).empty()) << error;
    }

    void TearDown() override {
        m_run.reset();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Starts velmtool.exe on a simulated drive on letter E: with the given profile; returns its
    // main dialog once it shows.
    HWND Start(const std::string& profile) {
        const fs::path profilePath = m_folder / "drive-e.json";
        std::ofstream(profilePath) << profile;
        m_run =
            std::make_unique<VelmtoolRun>(fs::path(VELM_PROGRAM), m_folder,
                                          std::vector<std::pair<std::wstring, std::wstring>>{
                                              {L"VELM_DRIVES", L"E=sim:" + profilePath.wstring()},
                                              {L"VELM_CLOCK", L"virtual"},
                                              {L"VELM_UI", L""},
                                              {L"VELM_TRACE", L""}});
        if (!m_run->Started()) {
            return nullptr;
        }
        HWND dialog = nullptr;
        WaitUntil([&] {
            dialog = m_run->MainDialog();
            return dialog != nullptr && ControlText(dialog, IDC_LOG) == Attention();
        });
        return dialog;
    }

    // The box or dialog that dialog opens over itself.
    HWND WaitForOwned(HWND dialog) {
        HWND owned = nullptr;
        WaitUntil([&] { return (owned = m_run->OwnedDialog(dialog)) != nullptr; });
        return owned;
    }

    // Presses Start, confirms, and returns the next box that the update opens over dialog; null
    // when none comes.
    HWND StartAndWaitForBox(HWND dialog) {
        Click(GetDlgItem(dialog, IDC_START));
        HWND confirmation = WaitForOwned(dialog);
        if (confirmation == nullptr) {
            return nullptr;
        }
        Click(GetDlgItem(confirmation, IDOK));
        HWND box = nullptr;
        const bool shown = WaitUntil([&] {
            box = m_run->OwnedDialog(dialog);
            return box != nullptr && box != confirmation;
        });
        return shown ? box : nullptr;
    }

    // Closes dialog as a person would, again until closing is allowed; true when velmtool ended.
    bool CloseOnceAllowed(HWND dialog) {
        return WaitUntil([&] {
            PostMessageW(dialog, WM_CLOSE, 0, 0);
            return m_run->WaitForExit(std::chrono::milliseconds(200)) == 0;
        });
    }

    static std::string Attention() {
        return Catalog(IDS_ATTENTION_HEADING) + Catalog(IDS_ATTENTION_POWER) +
               Catalog(IDS_ATTENTION_APPLICATIONS) + Catalog(IDS_ATTENTION_WINDOWS) +
               Catalog(IDS_ATTENTION_DISC);
    }

    static bool LogEndsWith(HWND dialog, const std::string& tail) {
        const std::string log = ControlText(dialog, IDC_LOG);
        return log.size() >= tail.size() &&
               log.compare(log.size() - tail.size(), tail.size(), tail) == 0;
    }

    fs::path m_folder;
    std::unique_ptr<VelmtoolRun> m_run;
};

TEST_F(WindowUpdate, WholeUpdateByMessages) {
    HWND dialog = Start("{}");
    ASSERT_NE(dialog, nullptr) << "velmtool's dialog did not show";
    EXPECT_EQ(WindowText(dialog), "velmtool");
    EXPECT_EQ(ControlText(dialog, IDC_DRIVE_VERSION), "1.20");
    EXPECT_EQ(ControlText(dialog, IDC_FILE_VERSION), "1.30");
    HWND drives = GetDlgItem(dialog, IDC_DRIVE_LIST);
    ASSERT_EQ(SendMessageW(drives, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(WindowText(drives).substr(0, 2), "E:");
    EXPECT_EQ(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, WS_EX_APPWINDOW);
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, IDC_START), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON,
              DLGC_DEFPUSHBUTTON);
    EXPECT_TRUE(SaveScreenshot(dialog, "main_before"));

    // The person picks the drive from the list: the list tells its dialog.
    SendMessageW(drives, CB_SETCURSEL, 0, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_DRIVE_LIST, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(drives));
    Click(GetDlgItem(dialog, IDC_START));
    HWND confirmation = WaitForOwned(dialog);
    ASSERT_NE(confirmation, nullptr) << "no confirmation box";
    EXPECT_NE(GetDlgItem(confirmation, IDCANCEL), nullptr) << "the confirmation offers Cancel";
    EXPECT_TRUE(SaveScreenshot(confirmation, "confirm"));
    Click(GetDlgItem(confirmation, IDOK));

    const std::string success = Catalog(IDS_LOG_COMPLETE) + Catalog(IDS_LOG_NEW_VERSION) + "1.30" +
                                Catalog(IDS_LOG_NEW_VERSION_END) + Catalog(IDS_LOG_REBOOT);
    ASSERT_TRUE(WaitUntil([&] {
        return LogEndsWith(dialog, success) && IsWindowEnabled(GetDlgItem(dialog, IDC_START));
    })) << ControlText(dialog, IDC_LOG);
    EXPECT_EQ(ControlText(dialog, IDC_DRIVE_VERSION), "1.30");
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, IDC_PROGRESS), PBM_GETPOS, 0, 0), 100);
    EXPECT_TRUE(SaveScreenshot(dialog, "main_after"));

    // The about item of the system menu, then the Close button ends the program.
    PostMessageW(dialog, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = WaitForOwned(dialog);
    ASSERT_NE(about, nullptr) << "no about box";
    EXPECT_EQ(WindowText(about), Japanese() ? "velmtoolのﾊﾞｰｼﾞｮﾝ情報" : "velmtool");
    EXPECT_FALSE(IsWindowEnabled(dialog)) << "the about box is modal";
    EXPECT_TRUE(SaveScreenshot(about, "about"));
    Click(GetDlgItem(about, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about) && IsWindowEnabled(dialog); }));

    Click(GetDlgItem(dialog, IDCANCEL));
    EXPECT_EQ(m_run->WaitForExit(), 0);
}

// The system's file-open dialog offers the firmware files' filter; the file the person picks
// becomes the path and its version.
TEST_F(WindowUpdate, FileOpenDialogWithItsFilter) {
    tools::FirmwareFileFields newer;
    newer.version = "1.31";
    std::string error;
    ASSERT_FALSE(tools::WriteFirmwareFile(newer, m_folder.string(), "", error).empty()) << error;
    HWND dialog = Start("{}");
    ASSERT_NE(dialog, nullptr) << "velmtool's dialog did not show";

    Click(GetDlgItem(dialog, IDC_OPEN_FILE));
    HWND files = WaitForOwned(dialog);
    ASSERT_NE(files, nullptr) << "no file dialog";
    HWND types = GetDlgItem(files, kFileTypeList);
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(SendMessageW(types, CB_GETCOUNT, 0, 0), 1);
    wchar_t type[64] = {};
    SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(type));
    EXPECT_EQ(std::wstring(type), L"firmware file(q47??1*.*)");
    EXPECT_TRUE(SaveScreenshot(files, "open"));

    SendMessageW(GetDlgItem(files, kFileNameField), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(L"Q47AB1CD.131"));
    Click(GetDlgItem(files, IDOK));
    ASSERT_TRUE(WaitUntil([&] {
        const std::string path = ControlText(dialog, IDC_FILE_PATH);
        return path.ends_with("\\Q47AB1CD.131") && ControlText(dialog, IDC_FILE_VERSION) == "1.31";
    })) << ControlText(dialog, IDC_FILE_PATH);
    EXPECT_EQ(ControlText(dialog, IDC_LOG), Attention()) << "the file opened without complaint";

    Click(GetDlgItem(dialog, IDCANCEL));
    EXPECT_EQ(m_run->WaitForExit(), 0);
}

// A disc in the drive: the worker's box holds the update, and meanwhile neither the window's
// close command nor Escape ends the dialog; once the update is over, closing works.
TEST_F(WindowUpdate, CloseCommandRefusedWhileTheUpdateRuns) {
    HWND dialog = Start(R"({"disc": "loaded"})");
    ASSERT_NE(dialog, nullptr) << "velmtool's dialog did not show";
    HWND disc = StartAndWaitForBox(dialog);
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(WindowText(disc), Catalog(IDS_DISC_IN_DRIVE_CAPTION));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
    // Sent, not posted: a window takes sent messages before posted ones, so posted commands could
    // reach the toolkit after the click below, when the update may be over.
    SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    Click(GetDlgItem(disc, IDOK));

    // The refused commands were queued for the toolkit before the answer, ahead of the worker's
    // closing steps, so by the time the update has ended they have all been turned down.
    ASSERT_TRUE(WaitUntil([&] {
        return LogEndsWith(dialog, Catalog(IDS_LOG_DISC_IN_DRIVE)) &&
               IsWindowEnabled(GetDlgItem(dialog, IDCANCEL));
    })) << ControlText(dialog, IDC_LOG);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(m_run->WaitForExit(std::chrono::milliseconds(0)), -1) << "velmtool ended";

    // The worker clears its flag just after enabling Close: a person may have to click twice.
    EXPECT_TRUE(CloseOnceAllowed(dialog));
}

// A logoff or shutdown asks each window first: while the drive is being rewritten (here while the
// box about a failed closing mode switch waits, after the image went to the drive) the answer is
// no; before and after the update it is yes.
TEST_F(WindowUpdate, SessionEndRefusedWhileTheDriveIsRewritten) {
    HWND dialog =
        Start(R"({"faults": [{"cmd": "write_buffer", "buffer": 255, "fail": "05/26/00"}]})");
    ASSERT_NE(dialog, nullptr) << "velmtool's dialog did not show";
    EXPECT_NE(SendMessageW(dialog, WM_QUERYENDSESSION, 0, 0), 0) << "before the update";
    HWND failure = StartAndWaitForBox(dialog);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(SendMessageW(dialog, WM_QUERYENDSESSION, 0, 0), 0) << "during the update";
    Click(GetDlgItem(failure, IDOK));

    // The hold ends with the closing steps, just after the controls come back.
    EXPECT_TRUE(WaitUntil([&] { return SendMessageW(dialog, WM_QUERYENDSESSION, 0, 0) != 0; }));
    EXPECT_TRUE(CloseOnceAllowed(dialog));
}

}  // namespace
