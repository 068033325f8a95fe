/*
 * Keeps one process-wide application pointer, which the constructor sets and the destructor
 * clears, and runs that application. RunApplication calls InitInstance inside a UI scope, on the
 * backend's run loop when a backend exists and directly otherwise. AfxGetApp and AfxGetMainWnd
 * read the pointer, so they return null when no application is alive.
 */
#include <atomic>

#include "platform/window.h"
#include "platform/window/ui_thread.h"
#include "platform/window/window_backend.h"

namespace platform {
namespace {

std::atomic<CWinApp*> g_application{nullptr};

}  // namespace

CWinApp::CWinApp(LPCSTR) {
    g_application.store(this);
}

CWinApp::~CWinApp() {
    CWinApp* self = this;
    // The pointer is cleared only if it still names this object, so destroying an older
    // application leaves a newer one registered.
    g_application.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

// The look of the controls is the backend's; there is nothing to switch on.
BOOL CWinApp::Enable3dControlsStatic() {
    return TRUE;
}

// The program holds no help text of its own.
void CWinApp::OnHelp() {}

const MessageMap* CWinApp::GetThisMessageMap() {
    static const MessageMap map{CCmdTarget::GetThisMessageMap(), {}};
    return &map;
}

const MessageMap* CWinApp::GetMessageMap() const {
    return GetThisMessageMap();
}

CWinApp* AfxGetApp() {
    return g_application.load();
}

CWnd* AfxGetMainWnd() {
    CWinApp* application = AfxGetApp();
    return application != nullptr ? application->m_pMainWnd : nullptr;
}

int RunApplication() {
    CWinApp* application = AfxGetApp();
    if (application == nullptr) {
        return 0;
    }
    auto uiThreadMain = [application] {
        ui::UiScope scope;
        application->InitInstance();
    };
    if (WindowBackend* backend = GetWindowBackend()) {
        backend->Run(uiThreadMain);
    } else {
        uiThreadMain();
    }
    return 0;
}

}  // namespace platform
