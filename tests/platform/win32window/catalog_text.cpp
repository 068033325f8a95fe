/*
 * Scans the message catalog in order for the id; the first match wins, and an unknown id gives
 * empty text.
 */
#include "tests/platform/win32window/catalog_text.h"

#include "resources/message_catalog.h"

namespace wintest {

std::string CatalogText(unsigned id, bool japanese) {
    for (const platform::CatalogEntry& entry : MessageCatalog()) {
        if (entry.id == id) {
            return japanese ? entry.japanese : entry.english;
        }
    }
    return {};
}

}  // namespace wintest
