#pragma once
// A small dialog of the tests' own, built like the program's main dialog (drive list, Open, Start,
// Close, log, label, progress bar, an about box from the system menu) from a layout of its own,
// for tests of the window toolkits.

#include <atomic>
#include <functional>
#include <vector>

#include "platform/window.h"

namespace testsupport {

constexpr platform::UINT kSmallDialogLayout = 500;
constexpr platform::UINT kSmallAboutLayout = 501;
constexpr int kSmallDriveList = 1000;
constexpr int kSmallOpenButton = 1001;
constexpr int kSmallPathEdit = 1002;
constexpr int kSmallStartButton = 1003;
constexpr int kSmallLogEdit = 1005;
constexpr int kSmallVersionLabel = 1008;
constexpr int kSmallProgress = 1009;
constexpr platform::UINT kSmallAboutCommand = 16;

// Registers the layouts 500 and 501 and a catalog with text 101 (the about item).
void RegisterSmallDialogResources();

// Registers the headless script's words for the small dialog: select, type, open, open-cancel,
// start, ok, cancel, about, syscommand, close, wait.
void RegisterSmallDialogScriptWords();

class SmallAboutBox : public platform::CDialog {
  public:
    SmallAboutBox() : CDialog(kSmallAboutLayout) {}
};

class SmallDialog : public platform::CDialog {
  public:
    SmallDialog() : CDialog(kSmallDialogLayout) {}

    // What Start and Open do; set by the test; run on the user-interface thread.
    std::function<void(SmallDialog&)> onStart;
    std::function<void(SmallDialog&)> onOpen;
    // Items of the drive list at initialisation.
    std::vector<const char*> drives = {"D: first", "E: second"};
    // While set, the cancel command is refused (as during an update).
    std::atomic<bool> refuseCancel{false};

    int okCount = 0;
    int cancelCount = 0;
    std::vector<platform::UINT> otherSysCommands;
    platform::INT_PTR aboutResult = 0;

    platform::CComboBox m_cmbDrive;
    platform::CButton m_btnOpenFile;
    platform::CEdit m_edtFilePath;
    platform::CButton m_btnStart;
    platform::CEdit m_edtLog;
    platform::CStatic m_lblVersion;
    platform::CProgressCtrl m_ctlProgress;

  protected:
    void DoDataExchange(platform::CDataExchange* pDX) override;
    platform::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSysCommand(platform::UINT nID, platform::LPARAM lParam) override;
    void OnStart();
    void OnOpen();

    VELM_DECLARE_MESSAGE_MAP()
};

}  // namespace testsupport
