/*
 * Defines the dialog layouts as compile-time tables: shared style masks, then each dialog's
 * controls per language, then one DialogTemplate per dialog and language. The about box's icon
 * control carries IDR_MAINFRAME as an extra last value. DialogLayouts returns a span over static
 * storage, so every template and control array it reaches lasts for the whole run.
 */
#include "resources/dialog_layouts.h"

#include "platform/window.h"
#include "resources/resource_ids.h"

namespace {

using namespace platform;

// Every control is a visible child; the masks below add only what differs by class.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// In Win32, WS_GROUP marks the first control of a group, so each label starts a new group.
constexpr DWORD kLabel = kChild | SS_LEFT | WS_GROUP;
// BS_DEFPUSHBUTTON makes this the default button, which Enter activates in a Win32 dialog.
constexpr DWORD kStartButton = kChild | BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD kButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
// CBS_SORT keeps the list's entries in sorted order rather than in the order they were added.
constexpr DWORD kDriveList = kChild | CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
// ES_READONLY lets the user see and scroll the path but not type it.
constexpr DWORD kPathField =
    kChild | ES_LEFT | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP;
// A multi-line, read-only text view that scrolls both ways.
constexpr DWORD kLogField = kChild | ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                            ES_READONLY | ES_WANTRETURN | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                            WS_TABSTOP;
constexpr DWORD kProgressBar = kChild | WS_BORDER;

// DS_SETFONT makes each template's face and point size take effect. Only the main dialog's entries
// below add WS_VISIBLE.
constexpr DWORD kDialogStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;

constexpr const char* kEnglishFace = "MS Shell Dlg";
constexpr const char* kJapaneseFace = "ＭＳ Ｐゴシック";
constexpr int kPointSize = 9;

// Each row holds class, id, style, text (null for none), x, y, width and height. Several labels
// share IDC_STATIC, so the id alone does not single them out. The two version labels have ids of
// their own and start empty.
constexpr ControlTemplate kUpdaterEnglish[] = {
    {ControlClass::Button, IDC_START, kStartButton, "Start", 10, 194, 90, 14},
    {ControlClass::Button, IDCANCEL, kButton, "Close", 180, 194, 50, 14},
    {ControlClass::ComboBox, IDC_DRIVE_LIST, kDriveList, nullptr, 5, 22, 235, 80},
    {ControlClass::Static, IDC_STATIC, kLabel, "Halvern MRX-270/J82 drive firmware update tool", 5,
     0, 195, 8},
    {ControlClass::Static, IDC_STATIC, kLabel, "Drive to be update", 5, 12, 103, 8},
    {ControlClass::Button, IDC_OPEN_FILE, kButton, "Open firmware file", 5, 50, 71, 14},
    {ControlClass::Static, IDC_STATIC, kLabel, "Firmware file", 80, 40, 75, 8},
    {ControlClass::Edit, IDC_FILE_PATH, kPathField, nullptr, 80, 50, 158, 14},
    {ControlClass::Static, IDC_STATIC, kLabel, "Firmware file version", 5, 70, 75, 8},
    {ControlClass::Static, IDC_STATIC, kLabel, "Drive version", 150, 70, 60, 8},
    {ControlClass::Edit, IDC_LOG, kLogField, nullptr, 5, 90, 235, 84},
    {ControlClass::Static, IDC_STATIC, kLabel, "Update progress indicator", 5, 80, 103, 8},
    {ControlClass::Progress, IDC_PROGRESS, kProgressBar, nullptr, 5, 177, 235, 14},
    {ControlClass::Static, IDC_FILE_VERSION, kLabel, nullptr, 80, 70, 20, 8},
    {ControlClass::Static, IDC_DRIVE_VERSION, kLabel, nullptr, 215, 70, 20, 8},
};

// The ids, classes and order match the English table; only the texts and positions differ. The
// Japanese dialog is taller (259 against 211), so, for example, Start sits at y 240 instead of
// 194.
constexpr ControlTemplate kUpdaterJapanese[] = {
    {ControlClass::Button, IDC_START, kStartButton, "書き換えをはじめる", 15, 240, 90, 14},
    {ControlClass::Button, IDCANCEL, kButton, "閉じる", 178, 238, 50, 14},
    {ControlClass::ComboBox, IDC_DRIVE_LIST, kDriveList, nullptr, 5, 25, 240, 80},
    {ControlClass::Static, IDC_STATIC, kLabel,
     "Halvern MRX-270/J82 ドライブファームウェア書き換えツール", 5, 0, 195, 8},
    {ControlClass::Static, IDC_STATIC, kLabel, "ファームウェアを書き換えるドライブ", 5, 15, 103, 8},
    {ControlClass::Button, IDC_OPEN_FILE, kButton, "ファイルを開く", 5, 60, 50, 14},
    {ControlClass::Static, IDC_STATIC, kLabel, "ファームウェアファイル", 65, 45, 75, 8},
    {ControlClass::Edit, IDC_FILE_PATH, kPathField, nullptr, 65, 60, 180, 14},
    {ControlClass::Static, IDC_STATIC, kLabel, "ファームウェアファイルのバージョン", 5, 85, 104, 8},
    {ControlClass::Static, IDC_STATIC, kLabel, "ドライブのバージョン", 150, 85, 60, 8},
    {ControlClass::Edit, IDC_LOG, kLogField, nullptr, 5, 115, 239, 100},
    {ControlClass::Static, IDC_STATIC, kLabel, "ファームウェア書き換えの進行状況", 5, 100, 103, 8},
    {ControlClass::Progress, IDC_PROGRESS, kProgressBar, nullptr, 5, 220, 240, 14},
    {ControlClass::Static, IDC_FILE_VERSION, kLabel, nullptr, 115, 85, 20, 8},
    {ControlClass::Static, IDC_DRIVE_VERSION, kLabel, nullptr, 215, 85, 20, 8},
};

// The about box has the same controls in both languages.
constexpr ControlTemplate kAbout[] = {
    {ControlClass::Static, IDC_STATIC, kChild | SS_ICON, nullptr, 11, 17, 20, 20, IDR_MAINFRAME},
    {ControlClass::Static, IDC_STATIC, kLabel | SS_NOPREFIX, "velmtool Version 1.0", 40, 10, 119,
     8},
    {ControlClass::Static, IDC_STATIC, kLabel, "Firmware update for MRX-270", 40, 25, 119, 8},
    {ControlClass::Button, IDOK, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, "OK", 178, 7,
     50, 14},
};

// Each row holds dialog id, language, style, extended style, caption, width, height, point size,
// face and controls. Both about-box rows share kAbout. WS_EX_APPWINDOW gives the main dialog its
// own taskbar button.
constexpr DialogTemplate kLayouts[] = {
    {IDD_ABOUTBOX, LANG_ENGLISH_US, kDialogStyle, 0, "velmtool", 235, 55, kPointSize, kEnglishFace,
     kAbout},
    {IDD_ABOUTBOX, LANG_JAPANESE, kDialogStyle, 0, "velmtoolのﾊﾞｰｼﾞｮﾝ情報", 235, 55, kPointSize,
     kJapaneseFace, kAbout},
    {IDD_UPDATER_DIALOG, LANG_ENGLISH_US, kDialogStyle | WS_VISIBLE, WS_EX_APPWINDOW, "velmtool",
     251, 211, kPointSize, kEnglishFace, kUpdaterEnglish},
    {IDD_UPDATER_DIALOG, LANG_JAPANESE, kDialogStyle | WS_VISIBLE, WS_EX_APPWINDOW, "velmtool", 251,
     259, kPointSize, kJapaneseFace, kUpdaterJapanese},
};

}  // namespace

// The four-entry array converts directly to the span.
std::span<const platform::DialogTemplate> DialogLayouts() {
    return kLayouts;
}
