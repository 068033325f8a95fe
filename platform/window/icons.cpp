/*
 * Loads icons from the program's resources, answers icon-size metrics and draws icons by notifying
 * the backend. LoadIconA caches one IconObject per id under a mutex, so repeated loads of an id
 * return the same handle. A CPaintDC owns a PaintContext that records its window, and DrawIcon
 * looks that window up again when it draws.
 */
#include <map>
#include <memory>
#include <mutex>

#include "platform/window.h"
#include "platform/window/ui_thread.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_object.h"
#include "platform/window/window_registry.h"

namespace platform {

struct PaintContext {
    HWND window;
};

HICON LoadIconA(UINT id) {
    static std::mutex mutex;
    static std::map<UINT, std::unique_ptr<IconObject>> loaded;
    std::lock_guard lock(mutex);
    // Cached icons live as long as the static map, so returned handles stay valid.
    if (auto found = loaded.find(id); found != loaded.end()) {
        return found->second.get();
    }
    for (const IconResource& resource : Resources().icons) {
        if (resource.id == id) {
            auto icon = std::make_unique<IconObject>(IconObject{id, resource.icoFile});
            return (loaded[id] = std::move(icon)).get();
        }
    }
    // An id with no matching resource is not cached, so later calls search again.
    return nullptr;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            // Icons are reported as 32 by 32 pixels; every other metric is 0.
            return 32;
        default:
            return 0;
    }
}

// The backend draws the icon; a window gone since the paint began draws nothing.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    if (hdc == nullptr || icon == nullptr) {
        return FALSE;
    }
    return ui::Call([&]() -> BOOL {
        WindowObject* window = ui::LiveWindow(hdc->window);
        if (window == nullptr) {
            return FALSE;
        }
        ui::Notify([&](WindowBackend& b) { b.IconDrawn(*window, x, y, *icon); });
        return TRUE;
    });
}

CPaintDC::CPaintDC(CWnd* pWnd)
    : m_hDC(new PaintContext{pWnd != nullptr ? pWnd->m_hWnd : nullptr}) {}

CPaintDC::~CPaintDC() {
    delete m_hDC;
}

}  // namespace platform
