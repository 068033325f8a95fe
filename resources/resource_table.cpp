/*
 * Assembles the program's resources into one table built on the first call. The table holds the
 * layouts, the catalog, a one-entry icon list pairing IDR_MAINFRAME with the embedded .ico, and a
 * version block filled from the macros in version_values.h. Every call returns the same table.
 */
#include "resources/resource_table.h"

#include "resources/dialog_layouts.h"
#include "resources/icon_data.h"
#include "resources/message_catalog.h"
#include "resources/resource_ids.h"
#include "resources/version_values.h"

namespace {

// File and product versions take the same numbers and the same text.
const platform::VersionBlock kVersion{
    .fileVersion = {VELM_VERSION_NUMBERS},
    .productVersion = {VELM_VERSION_NUMBERS},
    .fileVersionText = VELM_VERSION_TEXT,
    .productVersionText = VELM_VERSION_TEXT,
    .internalName = VELM_INTERNAL_NAME,
    .productNameEnglish = VELM_PRODUCT_NAME_ENGLISH,
    .productNameJapanese = VELM_PRODUCT_NAME_JAPANESE,
    .fileDescription = VELM_FILE_DESCRIPTION,
    .fileFlagsMask = VELM_FILE_FLAGS_MASK,
    .fileFlags = VELM_FILE_FLAGS,
    .fileOS = VELM_FILE_OS,
    .fileType = VELM_FILE_TYPE,
    .fileSubtype = VELM_FILE_SUBTYPE,
    .stringTableKey = VELM_STRING_TABLE_KEY,
    .translation = {VELM_TRANSLATION},
    .originalFilename = VELM_ORIGINAL_FILENAME,
    .legalCopyright = VELM_LEGAL_COPYRIGHT,
};

}  // namespace

const platform::ResourceTable& ProgramResources() {
    // Function-local statics are built once, on the first call, with the icon array ready before
    // the table that is built from it.
    static const platform::IconResource icons[] = {{IDR_MAINFRAME, MainframeIconFile()}};
    static const platform::ResourceTable table{DialogLayouts(), MessageCatalog(), icons, &kVersion};
    return table;
}
