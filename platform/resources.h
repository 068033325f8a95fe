#pragma once
// The program's resources as data: dialog layouts (per language), the message catalog, icons and
// the version block. The system's resources/ folder defines them and app/main.cpp registers them;
// the window toolkits build their dialogs from these templates.

#include <cstddef>
#include <span>
#include <string>

#include "platform/types.h"

namespace platform {

// Window styles, with their original values so that layouts read as they were written.
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_BORDER = 0x00800000u;
constexpr DWORD WS_VSCROLL = 0x00200000u;
constexpr DWORD WS_HSCROLL = 0x00100000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_GROUP = 0x00020000u;
constexpr DWORD WS_TABSTOP = 0x00010000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;  // on top-level windows
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;  // on top-level windows
constexpr DWORD WS_EX_APPWINDOW = 0x00040000u;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;

constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_AUTOVSCROLL = 0x40;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_READONLY = 0x800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD CBS_DROPDOWN = 0x2;
constexpr DWORD CBS_SORT = 0x100;

constexpr int IDC_STATIC = -1;

enum class ControlClass { Button, Static, Edit, ComboBox, Progress };

// One control of a layout; positions and sizes in dialog units.
struct ControlTemplate {
    ControlClass controlClass;
    int id;  // IDC_STATIC for a control without an id
    DWORD style;
    const char* text;  // UTF-8; null for none
    short x, y, cx, cy;
    UINT iconId = 0;  // the icon an SS_ICON static shows
};

struct DialogTemplate {
    UINT id;
    LANGID language;
    DWORD style;
    DWORD exStyle;
    const char* caption;
    short cx, cy;
    int pointSize;
    const char* faceName;                       // as the layout names it
    std::span<const ControlTemplate> controls;  // layout order = tab order
};

struct CatalogEntry {
    UINT id;
    const char* english;   // UTF-8
    const char* japanese;  // UTF-8
};

struct IconResource {
    UINT id;
    std::span<const unsigned char> icoFile;  // a whole .ico file
};

struct VersionBlock {
    WORD fileVersion[4];
    WORD productVersion[4];
    const char* fileVersionText;
    const char* productVersionText;
    const char* internalName;
    const char* productNameEnglish;
    const char* productNameJapanese;
    const char* fileDescription;
    // The rest of the fixed part and the string table's key and translation.
    DWORD fileFlagsMask = 0;
    DWORD fileFlags = 0;
    DWORD fileOS = 0;
    DWORD fileType = 0;
    DWORD fileSubtype = 0;
    const char* stringTableKey = nullptr;
    WORD translation[2] = {0, 0};
    const char* originalFilename = nullptr;
    const char* legalCopyright = nullptr;
};

struct ResourceTable {
    std::span<const DialogTemplate> dialogs;
    std::span<const CatalogEntry> catalog;
    std::span<const IconResource> icons;
    const VersionBlock* version;
};

// Registers the program's resources; the table must live for the whole run.
void RegisterResources(const ResourceTable& table);
const ResourceTable& Resources();

// The layout of a dialog in the resource language (platform/locale.h), or in English when that
// language has none; null when the id is unknown.
const DialogTemplate* FindDialogTemplate(UINT id);

// The catalog text of id in the resource language (the class library's string loading).
std::string LoadCatalogText(UINT id);

// The catalog text of id in the resource language; returns its length and copies at most
// cchBufferMax-1 bytes with a NUL. A missing id yields the empty text (0).
int LoadStringA(UINT uID, LPSTR lpBuffer, int cchBufferMax);

}  // namespace platform
