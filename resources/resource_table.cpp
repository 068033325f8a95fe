#include "resources/resource_table.h"

#include "resources/dialog_layouts.h"
#include "resources/icon_data.h"
#include "resources/message_catalog.h"
#include "resources/resource_ids.h"

namespace {

constexpr platform::DWORD VOS_NT_WINDOWS32 = 4;
constexpr platform::DWORD VFT_APP = 1;

const platform::VersionBlock kVersion{
    .fileVersion = {1, 0, 0, 1},
    .productVersion = {1, 0, 0, 1},
    .fileVersionText = "1, 0, 0, 1",
    .productVersionText = "1, 0, 0, 1",
    .internalName = "velmtool",
    .productNameEnglish = "velmtool",
    .productNameJapanese = "velmtool ｱﾌﾟﾘｹｰｼｮﾝ",
    .fileDescription = "MRX-270 firmware update tool",
    .fileFlagsMask = 0x3F,
    .fileFlags = 0,
    .fileOS = VOS_NT_WINDOWS32,
    .fileType = VFT_APP,
    .fileSubtype = 0,
    .stringTableKey = "040904b0",
    .translation = {0x0409, 0x04B0},
    .originalFilename = "velmtool",
    .legalCopyright = "",
};

}  // namespace

const platform::ResourceTable& ProgramResources() {
    static const platform::IconResource icons[] = {{IDR_MAINFRAME, MainframeIconFile()}};
    static const platform::ResourceTable table{DialogLayouts(), MessageCatalog(), icons, &kVersion};
    return table;
}
