/*
 * Keeps the registered resource table and looks up dialog layouts and catalogue texts in the
 * current resource language, with English as the fallback.
 */
#include <algorithm>
#include <cstring>

#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/window.h"

namespace platform {
namespace {

const ResourceTable*& Registered() {
    static const ResourceTable* table = nullptr;
    return table;
}

const DialogTemplate* FindInLanguage(UINT id, LANGID language) {
    for (const DialogTemplate& layout : Resources().dialogs) {
        if (layout.id == id && layout.language == language) {
            return &layout;
        }
    }
    return nullptr;
}

}  // namespace

void RegisterResources(const ResourceTable& table) {
    // Only the address is kept, so the table must outlive every later lookup.
    Registered() = &table;
}

const ResourceTable& Resources() {
    static const ResourceTable none{};
    // Before any table is registered, an empty table answers, so every lookup finds nothing.
    return Registered() != nullptr ? *Registered() : none;
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    if (const DialogTemplate* layout = FindInLanguage(id, GetResourceLanguage())) {
        return layout;
    }
    return FindInLanguage(id, LANG_ENGLISH_US);
}

std::string LoadCatalogText(UINT id) {
    const bool japanese = GetResourceLanguage() == LANG_JAPANESE;
    for (const CatalogEntry& entry : Resources().catalog) {
        if (entry.id != id) {
            continue;
        }
        // A missing Japanese text falls back to the English one, and a missing English one gives
        // the empty string.
        const char* text = japanese && entry.japanese != nullptr ? entry.japanese : entry.english;
        return text != nullptr ? text : "";
    }
    return {};
}

int LoadStringA(UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (lpBuffer == nullptr || cchBufferMax <= 0) {
        return 0;
    }
    const std::string text = LoadCatalogText(uID);
    // One char is kept for the terminator: a 10-byte text copied into a 4-char buffer copies 3
    // bytes and returns 3.
    const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(cchBufferMax) - 1);
    std::memcpy(lpBuffer, text.data(), copied);
    lpBuffer[copied] = '\0';
    return static_cast<int>(copied);
}

}  // namespace platform
