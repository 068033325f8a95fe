#pragma once
// The main dialog: the controls, the progress log it shows, and the dialog's face of the update
// engine: it starts the engine on a worker thread and turns the engine's events into its log,
// boxes, progress bar and drive list.

#include <optional>
#include <string>

#include "platform/window.h"
#include "transport/drive_discovery.h"
#include "transport/transfer_buffers.h"
#include "update/update_engine.h"
#include "update/update_events.h"
#include "update/update_reporter.h"

class CUpdaterDlg : public platform::CDialog, private UpdateEvents {
  public:
    CUpdaterDlg();
    ~CUpdaterDlg() override;

    // Appends text to the log and shows the whole log.
    void AppendLogText(const std::string& text);

    // Enables or disables the control set (Start, Close, Open firmware file, drive list), in that
    // order: disabled while an update runs.
    void EnableControlSet(platform::BOOL enable);

    // Firmware files.
    void FindFirmwareFile();
    void OnOpenFirmwareFile();

    // Update.
    void OnStart();
    // Whether an update runs now; the Start and close commands do nothing meanwhile.
    bool IsUpdating() const;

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

    // The log's whole text, as the log edit shows it; emptied by each Start.
    std::string m_strLog;
    // The OEM code page, taken when the dialog starts: 932 shows texts held in the code in
    // Japanese.
    platform::UINT m_nOemCodePage = 0;
    // The buffer through which every command's data passes: from the dialog's start to its close.
    TransferBuffers m_TransferBuffers;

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
    // Tells the person that the tool cannot start without its transfer buffer and ends the
    // dialog.
    void RefuseToStart();
    // Fills the drive list from the drives found and shows the first one's revision.
    void ShowSupportedDrives();
    // Reports as the engine reports, in the dialog's language.
    UpdateReporter Reporter();
    static platform::DWORD UpdateWorker(void* dialog);

    // The engine's events, on the worker's thread; each window operation is carried out on the
    // user-interface thread while the worker waits.
    void LogLine(platform::UINT id, const std::string& text) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool Confirm(const std::string& text, const std::string& caption) override;
    void SetProgress(int position) override;
    void AdvanceProgress(int step) override;
    void DriveIdentified(const std::string& identity, const std::string& revision) override;
    void UpdateEnded() override;

    DriveList m_DriveList{};
    // Made once the transfer buffer exists.
    std::optional<UpdateEngine> m_Engine;
    char m_cUpdatingLetter = 0;
};

extern CUpdaterDlg* g_pMainDlg;
