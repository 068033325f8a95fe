#pragma once
// The main dialog: the controls that every subsystem reads and writes, and the operations that
// report to the user. Its operations are defined across ui/, firmware/ and update/.

#include <string>

#include "platform/window.h"

class CUpdaterDlg : public platform::CDialog {
  public:
    CUpdaterDlg();
    ~CUpdaterDlg() override;

    // Progress log and messages (ui/).
    void ReportMessage(platform::UINT textId, platform::UINT captionId, platform::UINT logId,
                       platform::UINT style);
    void AppendLogString(platform::UINT id);
    void AppendLogText(const char* text);
    void ReportFileOpenFailure(const char* path);
    void ShowAttention();

    // Enables or disables the control set (Start, Close, Open firmware file, drive list), in that
    // order: disabled while an update runs.
    void EnableControlSet(platform::BOOL enable);

    // Firmware files (firmware/).
    void FindFirmwareFile();
    void OnOpenFirmwareFile();
    void ReportImproperFirmware(int result, const char* path);

    // Update (update/).
    void OnStart();
    // Before anything changes the drive: false, with a box and a log line, when the file cannot
    // be opened, holds an image of another kind or is shorter than an image of its kind.
    bool ImageFileIsWholeOfKind(const char* path, unsigned char kind);
    int DownloadKernelImage(const char* path);
    int DownloadNormalImage(const char* path);

    platform::CProgressCtrl m_ctlProgress;
    platform::CButton m_btnOpenFile;
    platform::CButton m_btnStart;
    platform::CButton m_btnClose;
    platform::CStatic m_lblDriveVersion;
    platform::CStatic m_lblFileVersion;
    platform::CEdit m_edtFilePath;
    platform::CEdit m_edtLog;
    platform::CComboBox m_cmbDrive;
    platform::HICON m_hIcon;

  protected:
    void DoDataExchange(platform::CDataExchange* pDX) override;
    platform::BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnSysCommand(platform::UINT nID, platform::LPARAM lParam) override;
    void OnPaint();
    void OnSelChangeDrive();
    platform::HCURSOR OnQueryDragIcon();

    VELM_DECLARE_MESSAGE_MAP()

  private:
    // Tells the person that the tool cannot start without its transfer buffers and ends the
    // dialog.
    void RefuseToStart();
    int DownloadImage(const char* path, unsigned char kind, int bufferId, int pieces,
                      bool advancesProgress);
};

extern CUpdaterDlg* g_pMainDlg;
