/*
 * Builds a test dialog from registered resources: a main layout, an about layout, a one-entry text
 * catalog, and headless script words that map gestures onto the dialog's control ids. The
 * constructors pass layout numbers 500 and 501, which RegisterSmallDialogResources registers.
 * SmallDialog binds its members to those ids and fills the drive list and system menu when it is
 * initialised. It counts OK and cancel commands and hands Start and Open to callbacks that the
 * test sets.
 */
#include "tests/support/small_dialog.h"

#include "platform/headless/script_words.h"

namespace testsupport {
namespace {

using namespace platform;

// Both layouts use this style, so both dialogs get a caption and a system menu; OnInitDialog adds
// to that menu.
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;

// The IDC_STATIC labels need no member; the controls with ids of their own are the ones
// DoDataExchange binds.
const ControlTemplate kMainControls[] = {
    {ControlClass::Button, kSmallStartButton, BS_DEFPUSHBUTTON | WS_TABSTOP, "Start", 10, 194, 90,
     14},
    {ControlClass::Button, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "Close", 180, 194, 50, 14},
    {ControlClass::ComboBox, kSmallDriveList, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP,
     nullptr, 5, 22, 235, 80},
    {ControlClass::Static, IDC_STATIC, SS_LEFT, "Small tool", 5, 0, 195, 8},
    {ControlClass::Static, IDC_STATIC, SS_LEFT, "Drive", 5, 12, 103, 8},
    {ControlClass::Button, kSmallOpenButton, BS_PUSHBUTTON | WS_TABSTOP, "Open", 5, 50, 71, 14},
    {ControlClass::Static, IDC_STATIC, SS_LEFT, "File", 80, 40, 75, 8},
    {ControlClass::Edit, kSmallPathEdit, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, nullptr, 80, 50,
     158, 14},
    {ControlClass::Static, IDC_STATIC, SS_LEFT, "Version", 150, 70, 60, 8},
    {ControlClass::Edit, kSmallLogEdit,
     ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_BORDER | WS_VSCROLL, nullptr, 5, 90, 235, 84},
    {ControlClass::Progress, kSmallProgress, WS_BORDER, nullptr, 5, 177, 235, 14},
    {ControlClass::Static, kSmallVersionLabel, SS_LEFT, nullptr, 215, 70, 20, 8},
};

const ControlTemplate kAboutControls[] = {
    {ControlClass::Static, IDC_STATIC, SS_LEFT | SS_NOPREFIX, "Small tool 1.0", 40, 10, 119, 8},
    {ControlClass::Button, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 178, 7, 50, 14},
};

const DialogTemplate kDialogs[] = {
    {kSmallDialogLayout, LANG_ENGLISH_US, kDialogStyle, 0, "Small", 251, 211, 9, "Sans",
     kMainControls},
    {kSmallAboutLayout, LANG_ENGLISH_US, kDialogStyle, 0, "About Small", 235, 55, 9, "Sans",
     kAboutControls},
};

// Entry 101 is the text that OnInitDialog loads for the about item of the system menu.
const CatalogEntry kCatalog[] = {
    {101, "&About Small...", "Smallについて(&A)..."},
};

// Bundles the two layouts and the catalog; the last two members are left empty.
const ResourceTable kResources{kDialogs, kCatalog, {}, nullptr};

}  // namespace

void RegisterSmallDialogResources() {
    platform::RegisterResources(kResources);
}

void RegisterSmallDialogScriptWords() {
    using platform::headless::Gesture;
    // Each word names a gesture, the control id it acts on, a command number and a name for the
    // control. "about" carries kSmallAboutCommand, which OnSysCommand turns into the about box.
    platform::headless::RegisterScriptWords({
        {"select", Gesture::Select, kSmallDriveList, 0, "drive list"},
        {"type", Gesture::Type, kSmallDriveList, 0, "drive list"},
        {"open", Gesture::OpenFile, kSmallOpenButton, 0, "Open button"},
        {"open-cancel", Gesture::CancelFile, kSmallOpenButton, 0, "Open button"},
        {"start", Gesture::Click, kSmallStartButton, 0, "Start button"},
        {"ok", Gesture::Ok, 0, 0, ""},
        {"cancel", Gesture::Cancel, 0, 0, ""},
        {"about", Gesture::SystemCommand, 0, kSmallAboutCommand, ""},
        {"syscommand", Gesture::AnyCommand, 0, 0, ""},
        {"close", Gesture::Close, 0, 0, ""},
        {"wait", Gesture::Wait, 0, 0, ""},
    });
}

VELM_BEGIN_MESSAGE_MAP(SmallDialog, platform::CDialog)
VELM_ON_WM_SYSCOMMAND()
VELM_ON_BN_CLICKED(kSmallStartButton, OnStart)
VELM_ON_BN_CLICKED(kSmallOpenButton, OnOpen)
VELM_END_MESSAGE_MAP(platform::CDialog)

void SmallDialog::DoDataExchange(platform::CDataExchange* pDX) {
    // Binds each member to the control with the matching id, so calls on the members below reach
    // the controls that the layout created.
    platform::DDX_Control(pDX, kSmallDriveList, m_cmbDrive);
    platform::DDX_Control(pDX, kSmallOpenButton, m_btnOpenFile);
    platform::DDX_Control(pDX, kSmallPathEdit, m_edtFilePath);
    platform::DDX_Control(pDX, kSmallStartButton, m_btnStart);
    platform::DDX_Control(pDX, kSmallLogEdit, m_edtLog);
    platform::DDX_Control(pDX, kSmallVersionLabel, m_lblVersion);
    platform::DDX_Control(pDX, kSmallProgress, m_ctlProgress);
}

platform::BOOL SmallDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Adds a separator and the about item to the system menu; choosing the item comes back through
    // OnSysCommand with kSmallAboutCommand.
    if (platform::CMenu* menu = GetSystemMenu(platform::FALSE)) {
        const std::string about = platform::LoadCatalogText(101);
        menu->AppendMenu(platform::MF_SEPARATOR);
        menu->AppendMenu(platform::MF_STRING, kSmallAboutCommand, about.c_str());
    }
    // The bar starts empty, on a scale of 0 to 100.
    m_ctlProgress.SendMessage(platform::PBM_SETRANGE32, 0, 100);
    m_ctlProgress.SendMessage(platform::PBM_SETPOS, 0);
    // Clears the list, then inserts the drives at indexes 0, 1 and so on, in vector order. The
    // first item is selected only when there is one, so an empty drives leaves nothing selected.
    m_cmbDrive.SendMessage(platform::CB_RESETCONTENT);
    for (std::size_t i = 0; i < drives.size(); ++i) {
        m_cmbDrive.SendMessage(platform::CB_INSERTSTRING, i,
                               reinterpret_cast<platform::LPARAM>(drives[i]));
    }
    if (!drives.empty()) {
        m_cmbDrive.SendMessage(platform::CB_SETCURSEL, 0);
    }
    m_edtLog.SetWindowText("ready");
    return platform::TRUE;
}

void SmallDialog::OnOK() {
    // Counts each OK before the base class ends the dialog.
    ++okCount;
    CDialog::OnOK();
}

void SmallDialog::OnCancel() {
    // Each cancel is counted even when refused, so a test can see how many arrived while
    // refuseCancel was set. refuseCancel is atomic, so another thread may change it.
    ++cancelCount;
    if (!refuseCancel) {
        CDialog::OnCancel();
    }
}

void SmallDialog::OnSysCommand(platform::UINT nID, platform::LPARAM lParam) {
    // The low four bits are masked off before comparing, so 19 (16 plus 3) still opens the about
    // box. The result of DoModal is kept in aboutResult, and the base class never sees the
    // command.
    if ((nID & 0xFFF0) == kSmallAboutCommand) {
        SmallAboutBox about;
        aboutResult = about.DoModal();
        return;
    }
    // Every other command is recorded and then passed on to the base class.
    otherSysCommands.push_back(nID);
    CDialog::OnSysCommand(nID, lParam);
}

void SmallDialog::OnStart() {
    if (onStart) {
        onStart(*this);
    }
}

void SmallDialog::OnOpen() {
    // When onOpen is set, it replaces the file dialog entirely.
    if (onOpen) {
        onOpen(*this);
        return;
    }
    platform::CFileDialog dialog(platform::TRUE, nullptr, nullptr, platform::OFN_HIDEREADONLY,
                                 "Firmware|*.bin|", this);
    // The path edit changes only when the dialog answers IDOK; a cancel leaves the earlier path in
    // place.
    if (dialog.DoModal() == platform::IDOK) {
        m_edtFilePath.SetWindowText(dialog.GetPathName().c_str());
    }
}

}  // namespace testsupport
