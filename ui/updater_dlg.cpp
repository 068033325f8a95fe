/*
 * Sets up the main dialog and handles its own commands. It binds the controls, allocates the
 * transfer buffer, builds the update engine over it, fills the drive list and shows the firmware
 * file and attention lines. Without a buffer it reports and ends before any engine exists, so
 * IsUpdating stays false. While an update runs the close command is ignored, and a changed
 * selection only rereads the revision from the list item.
 */
#include "ui/updater_dlg.h"

#include "platform/locale.h"
#include "resources/resource_ids.h"
#include "ui/about_dlg.h"
#include "update/literal_texts.h"

using namespace platform;

CUpdaterDlg* g_pMainDlg = nullptr;

// The icon is loaded once and used for the title bar, the minimized drawing and the drag cursor.
CUpdaterDlg::CUpdaterDlg() : CDialog(IDD_UPDATER_DIALOG), m_hIcon(LoadIconA(IDR_MAINFRAME)) {}

CUpdaterDlg::~CUpdaterDlg() = default;

void CUpdaterDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, m_ctlProgress);
    DDX_Control(pDX, IDC_OPEN_FILE, m_btnOpenFile);
    DDX_Control(pDX, IDC_START, m_btnStart);
    DDX_Control(pDX, IDCANCEL, m_btnClose);
    DDX_Control(pDX, IDC_DRIVE_VERSION, m_lblDriveVersion);
    DDX_Control(pDX, IDC_FILE_VERSION, m_lblFileVersion);
    DDX_Control(pDX, IDC_FILE_PATH, m_edtFilePath);
    DDX_Control(pDX, IDC_LOG, m_edtLog);
    DDX_Control(pDX, IDC_DRIVE_LIST, m_cmbDrive);
}

VELM_BEGIN_MESSAGE_MAP(CUpdaterDlg, CDialog)
VELM_ON_WM_SYSCOMMAND()
VELM_ON_WM_PAINT()
VELM_ON_WM_QUERYDRAGICON()
VELM_ON_BN_CLICKED(IDC_OPEN_FILE, OnOpenFirmwareFile)
VELM_ON_BN_CLICKED(IDC_START, OnStart)
VELM_ON_CBN_SELCHANGE(IDC_DRIVE_LIST, OnSelChangeDrive)
VELM_END_MESSAGE_MAP(CDialog)

BOOL CUpdaterDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    // The about entry is added only when its catalog text is not empty, with a separator before
    // it.
    if (CMenu* pSysMenu = GetSystemMenu(FALSE); pSysMenu != nullptr) {
        const std::string strAboutMenu = LoadCatalogText(IDS_ABOUTBOX);
        if (!strAboutMenu.empty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu.c_str());
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    g_pMainDlg = this;
    // The buffer is allocated before the code page is read but refused only after, so the refusal
    // text can follow the language.
    const bool buffersReady = m_TransferBuffers.AllocTransferBuffers() == 0;

    m_ctlProgress.SendMessage(PBM_SETRANGE32, 0, 100);
    m_ctlProgress.SendMessage(PBM_SETPOS, 0);

    m_nOemCodePage = GetOEMCP();

    // Every command needs the buffer, so without it nothing runs; the code page is known by now,
    // so the person is told in the language of the other texts held in the code.
    if (!buffersReady) {
        RefuseToStart();
        return TRUE;
    }
    // The engine is made only once the buffer exists and receives its pointer.
    m_Engine.emplace(static_cast<UpdateEvents&>(*this), m_TransferBuffers.pTransferBuf());

    ShowSupportedDrives();
    FindFirmwareFile();
    Reporter().ShowAttention();
    return TRUE;
}

void CUpdaterDlg::ShowSupportedDrives() {
    m_cmbDrive.SendMessage(CB_RESETCONTENT);
    const int count = ListSupportedDrives(m_DriveList);
    for (int position = 0; position < count; ++position) {
        // Inserted at an explicit position so that the sorted list keeps item i as entry i.
        m_cmbDrive.SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(position),
                               reinterpret_cast<LPARAM>(m_DriveList[position].data()));
    }
    // With no drive found nothing is selected and the revision label keeps its text.
    if (count >= 1) {
        m_cmbDrive.SendMessage(CB_SETCURSEL, 0);
        m_lblDriveVersion.SetWindowText(
            reinterpret_cast<const char*>(m_DriveList[0].data() + protocol::ENTRY_REVISION_OFFSET));
    }
}

UpdateReporter CUpdaterDlg::Reporter() {
    return UpdateReporter(*this, m_nOemCodePage);
}

bool CUpdaterDlg::IsUpdating() const {
    return m_Engine && m_Engine->IsUpdating();
}

void CUpdaterDlg::RefuseToStart() {
    const bool japanese = UseJapaneseLiterals(m_nOemCodePage);
    MessageBox(NoTransferBufferText(japanese).c_str(), NoTransferBufferCaption(japanese).c_str(),
               MB_OK);
    m_TransferBuffers.FreeTransferBuffers();
    EndDialog(IDCANCEL);
}

void CUpdaterDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // The low four bits of a system command are masked off before the id is compared.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CUpdaterDlg::OnPaint() {
    if (!IsIconic()) {
        DefWindowProc(WM_PAINT, 0, 0);
        return;
    }
    CPaintDC dc(this);
    // When minimized, the icon's background is erased first and the icon is then drawn in the
    // client's centre.
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // The icon is centred with rounding up: a 33-pixel-wide client with a 32-pixel icon gives x =
    // 1.
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CUpdaterDlg::OnQueryDragIcon() {
    return m_hIcon;
}

void CUpdaterDlg::EnableControlSet(BOOL enable) {
    m_btnStart.EnableWindow(enable);
    m_btnClose.EnableWindow(enable);
    m_btnOpenFile.EnableWindow(enable);
    m_cmbDrive.EnableWindow(enable);
}

void CUpdaterDlg::OnCancel() {
    // Escape and the close button do nothing while an update runs; otherwise the buffer is freed
    // before the dialog ends.
    if (IsUpdating()) {
        return;
    }
    m_TransferBuffers.FreeTransferBuffers();
    CDialog::OnCancel();
}

// The label names the drive that Start compares, confirms and writes: the selected one. Its
// revision comes from the list item, which an update rewrites; no command goes to the drive.
void CUpdaterDlg::OnSelChangeDrive() {
    const LRESULT position = m_cmbDrive.SendMessage(CB_GETCURSEL);
    if (position == CB_ERR) {
        return;
    }
    char item[protocol::DRIVE_LIST_ENTRY_SIZE] = {};
    const LRESULT length = m_cmbDrive.SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(position));
    // A text that would not fit item with its terminator is skipped, so CB_GETLBTEXT never writes
    // past it.
    if (length == CB_ERR || length >= static_cast<LRESULT>(sizeof item)) {
        return;
    }
    m_cmbDrive.SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(position),
                           reinterpret_cast<LPARAM>(item));
    // An item no longer than the revision offset has no revision, so the label is emptied.
    m_lblDriveVersion.SetWindowText(length > static_cast<LRESULT>(protocol::ENTRY_REVISION_OFFSET)
                                        ? item + protocol::ENTRY_REVISION_OFFSET
                                        : "");
}
