#include <map>
#include <memory>
#include <mutex>

#include "platform/window.h"
#include "platform/window/window_object.h"

namespace platform {

struct PaintContext {
    HWND window;
};

HICON LoadIconA(UINT id) {
    static std::mutex mutex;
    static std::map<UINT, std::unique_ptr<IconObject>> loaded;
    std::lock_guard lock(mutex);
    if (auto found = loaded.find(id); found != loaded.end()) {
        return found->second.get();
    }
    for (const IconResource& resource : Resources().icons) {
        if (resource.id == id) {
            auto icon = std::make_unique<IconObject>(IconObject{id, resource.icoFile});
            return (loaded[id] = std::move(icon)).get();
        }
    }
    return nullptr;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        default:
            return 0;
    }
}

// A minimised window is drawn by the backend from its window icon; painting draws nothing more.
BOOL DrawIcon(HDC hdc, int, int, HICON icon) {
    return hdc != nullptr && icon != nullptr ? TRUE : FALSE;
}

CPaintDC::CPaintDC(CWnd* pWnd)
    : m_hDC(new PaintContext{pWnd != nullptr ? pWnd->m_hWnd : nullptr}) {}

CPaintDC::~CPaintDC() {
    delete m_hDC;
}

}  // namespace platform
