/*
 * Finds a handler for a message by walking a chain of message maps, starting with the most derived
 * map and following each map's base until none is left.
 */
#include "platform/window.h"

namespace platform {

const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMap map{nullptr, {}};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

bool CCmdTarget::DispatchMapped(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (const MessageMapEntry& entry : map->entries) {
            if (entry.message != message) {
                continue;
            }
            // A WM_COMMAND entry matches only its own notification code and control id:
            // MAKEWPARAM(IDOK, BN_CLICKED) reaches only an entry for IDOK with BN_CLICKED.
            if (message == WM_COMMAND &&
                (entry.code != HIWORD(wParam) || entry.id != LOWORD(wParam))) {
                continue;
            }
            result = entry.handler(*this, wParam, lParam);
            return true;
        }
    }
    return false;
}

}  // namespace platform
