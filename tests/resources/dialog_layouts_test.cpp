/*
 * Checks the built-in dialog layout table in both languages: one entry per layout and language,
 * each window's caption, size, font and styles, controls inside their dialog with valid UTF-8
 * texts, the main dialog's shared control order and styles, sampled placements and titles, and the
 * about box. Layout and Control do the lookups for every test.
 */
#include "resources/dialog_layouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"
#include "resources/resource_ids.h"

namespace {

using namespace platform;

// Returns the first layout matching both id and language; if none matches, it records a non-fatal
// failure and returns a static empty template, so the test goes on and fails on its fields.
const DialogTemplate& Layout(UINT id, LANGID language) {
    for (const DialogTemplate& layout : DialogLayouts()) {
        if (layout.id == id && layout.language == language) {
            return layout;
        }
    }
    ADD_FAILURE() << "no layout " << id << " for language " << language;
    static const DialogTemplate none{};
    return none;
}

// Returns the first control with that id, or null; a repeated id such as IDC_STATIC would only
// find its first entry.
const ControlTemplate* Control(const DialogTemplate& layout, int id) {
    for (const ControlTemplate& control : layout.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

// Valid UTF-8 throughout: a text split in the source at a wrong place would show as garbage.
bool IsUtf8(const char* text) {
    // A null text stands for a control without text, such as the drive list, and counts as valid.
    if (text == nullptr) {
        return true;
    }
    // Read as unsigned so that bytes from 0x80 up shift and compare as values up to 255, not as
    // negatives.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        // The lead byte gives the number of continuation bytes: 0xxxxxxx none, 110xxxxx one,
        // 1110xxxx two, 11110xxx three; anything else is rejected. For example, 0xE3 >> 4 is 14,
        // so two must follow.
        const int extra = *p < 0x80         ? 0
                          : (*p >> 5) == 6  ? 1
                          : (*p >> 4) == 14 ? 2
                          : (*p >> 3) == 30 ? 3
                                            : -1;
        if (extra < 0) {
            return false;
        }
        ++p;
        // Each following byte must be 10xxxxxx; the terminating zero fails this, so a sequence cut
        // short returns false without reading past the string.
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                return false;
            }
        }
    }
    return true;
}

constexpr LANGID kLanguages[] = {LANG_ENGLISH_US, LANG_JAPANESE};

TEST(DialogLayouts, EachLayoutOncePerLanguage) {
    // Four entries and all four id and language pairs found means each pair appears exactly once.
    EXPECT_EQ(DialogLayouts().size(), 4u);
    for (UINT id : {IDD_ABOUTBOX, IDD_UPDATER_DIALOG}) {
        for (LANGID language : kLanguages) {
            EXPECT_EQ(Layout(id, language).id, id);
        }
    }
}

// A null face leaves the font name unchecked.
struct WindowCase {
    const char* name;
    UINT id;
    LANGID language;
    const char* caption;
    short cx, cy;
    const char* face;
    DWORD style;
    DWORD exStyle;
};

const WindowCase kWindowCases[] = {
    {"main dialog, English", IDD_UPDATER_DIALOG, LANG_ENGLISH_US, "velmtool", 251, 211, nullptr,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, WS_EX_APPWINDOW},
    {"main dialog, Japanese", IDD_UPDATER_DIALOG, LANG_JAPANESE, "velmtool", 251, 259,
     "ＭＳ Ｐゴシック", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
     WS_EX_APPWINDOW},
    {"about box, English", IDD_ABOUTBOX, LANG_ENGLISH_US, "velmtool", 235, 55, nullptr,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0},
    {"about box, Japanese", IDD_ABOUTBOX, LANG_JAPANESE, "velmtoolのﾊﾞｰｼﾞｮﾝ情報", 235, 55,
     "ＭＳ Ｐゴシック", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0},
};

TEST(DialogLayouts, WindowCaptionSizeFontAndStyles) {
    for (const WindowCase& row : kWindowCases) {
        SCOPED_TRACE(row.name);
        const DialogTemplate& layout = Layout(row.id, row.language);
        EXPECT_STREQ(layout.caption, row.caption);
        EXPECT_EQ(layout.cx, row.cx);
        EXPECT_EQ(layout.cy, row.cy);
        EXPECT_EQ(layout.pointSize, 9);
        if (row.face != nullptr) {
            EXPECT_STREQ(layout.faceName, row.face);
        }
        // DS_SETFONT is masked out, so the expected styles need not say whether the template sets
        // it; the rest must match exactly.
        EXPECT_EQ(layout.style & ~DS_SETFONT, row.style);
        EXPECT_EQ(layout.exStyle, row.exStyle);
        // No minimise or maximise box.
        EXPECT_EQ(layout.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    }
}

// For every layout, each control's rectangle in dialog units must start at or after the origin and
// end within the dialog, and each control must be a child window.
TEST(DialogLayouts, ControlsLieInsideTheirDialogAndTextsAreUtf8) {
    for (const DialogTemplate& layout : DialogLayouts()) {
        SCOPED_TRACE(std::to_string(layout.id) + "/" + std::to_string(layout.language));
        EXPECT_TRUE(IsUtf8(layout.caption));
        for (const ControlTemplate& control : layout.controls) {
            SCOPED_TRACE(control.text != nullptr ? control.text : std::to_string(control.id));
            EXPECT_TRUE(IsUtf8(control.text));
            EXPECT_GE(control.x, 0);
            EXPECT_GE(control.y, 0);
            EXPECT_LE(control.x + control.cx, layout.cx);
            EXPECT_LE(control.y + control.cy, layout.cy);
            EXPECT_NE(control.style & WS_CHILD, 0u);
        }
    }
}

// Both languages list the same controls in the same tab order with the same styles; they differ
// only in texts and geometry.
TEST(DialogLayouts, MainDialogLanguagesShareOrderKindsAndStyles) {
    const DialogTemplate& english = Layout(IDD_UPDATER_DIALOG, LANG_ENGLISH_US);
    const DialogTemplate& japanese = Layout(IDD_UPDATER_DIALOG, LANG_JAPANESE);
    // Both layouts are compared position by position. IDC_STATIC repeats, so only its position
    // tells those entries apart.
    ASSERT_EQ(english.controls.size(), 15u);
    ASSERT_EQ(japanese.controls.size(), 15u);
    const std::vector<int> ids = {IDC_START,    IDCANCEL,         IDC_DRIVE_LIST,   IDC_STATIC,
                                  IDC_STATIC,   IDC_OPEN_FILE,    IDC_STATIC,       IDC_FILE_PATH,
                                  IDC_STATIC,   IDC_STATIC,       IDC_LOG,          IDC_STATIC,
                                  IDC_PROGRESS, IDC_FILE_VERSION, IDC_DRIVE_VERSION};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(english.controls[i].id, ids[i]);
        EXPECT_EQ(japanese.controls[i].id, ids[i]);
        // Kind and style match at each position, so the English-only style checks below also hold
        // for Japanese.
        EXPECT_EQ(english.controls[i].controlClass, japanese.controls[i].controlClass);
        EXPECT_EQ(english.controls[i].style, japanese.controls[i].style);
    }
}

TEST(DialogLayouts, MainDialogControlStyles) {
    const DialogTemplate& layout = Layout(IDD_UPDATER_DIALOG, LANG_ENGLISH_US);
    std::vector<int> tabStops;
    for (const ControlTemplate& control : layout.controls) {
        // These are collected in template order, so the expected list is the order Tab moves
        // through.
        if (control.style & WS_TABSTOP) {
            tabStops.push_back(control.id);
        }
        if (control.controlClass == ControlClass::Static) {
            EXPECT_NE(control.style & WS_GROUP, 0u) << "every static text starts a group";
        }
    }
    EXPECT_EQ(tabStops, (std::vector<int>{IDC_START, IDCANCEL, IDC_DRIVE_LIST, IDC_OPEN_FILE,
                                          IDC_FILE_PATH, IDC_LOG}));

    // The low four bits hold the button type: Start is the default button and Close is a plain
    // one.
    EXPECT_EQ(Control(layout, IDC_START)->style & 0xF, BS_DEFPUSHBUTTON);
    EXPECT_EQ(Control(layout, IDCANCEL)->style & 0xF, BS_PUSHBUTTON);
    const DWORD combo = Control(layout, IDC_DRIVE_LIST)->style;
    // Only these three bits must be set; the combo box's other style bits are left free.
    EXPECT_EQ(combo & (CBS_DROPDOWN | CBS_SORT | WS_VSCROLL), CBS_DROPDOWN | CBS_SORT | WS_VSCROLL);
    const DWORD path = Control(layout, IDC_FILE_PATH)->style;
    // ES_MULTILINE is in the mask but not in the expected value, so the path field must be
    // single-line.
    EXPECT_EQ(path & (ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | ES_MULTILINE),
              ES_READONLY | ES_AUTOHSCROLL | WS_BORDER);
    const DWORD log = Control(layout, IDC_LOG)->style;
    const DWORD logBits = ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL |
                          ES_WANTRETURN | WS_BORDER | WS_HSCROLL | WS_VSCROLL;
    EXPECT_EQ(log & logBits, logBits);
    EXPECT_NE(Control(layout, IDC_PROGRESS)->style & WS_BORDER, 0u);
}

// A null text means the template has no text at all, and the test checks for exactly null.
struct PlaceCase {
    const char* name;
    LANGID language;
    int id;
    const char* text;
    short x, y, cx, cy;
};

// A sample of the placements and texts of both languages.
const PlaceCase kPlaceCases[] = {
    {"Start, English", LANG_ENGLISH_US, IDC_START, "Start", 10, 194, 90, 14},
    {"Start, Japanese", LANG_JAPANESE, IDC_START, "書き換えをはじめる", 15, 240, 90, 14},
    {"Close, Japanese", LANG_JAPANESE, IDCANCEL, "閉じる", 178, 238, 50, 14},
    {"drive list, Japanese", LANG_JAPANESE, IDC_DRIVE_LIST, nullptr, 5, 25, 240, 80},
    {"open button, English", LANG_ENGLISH_US, IDC_OPEN_FILE, "Open firmware file", 5, 50, 71, 14},
    {"open button, Japanese", LANG_JAPANESE, IDC_OPEN_FILE, "ファイルを開く", 5, 60, 50, 14},
    {"path, English", LANG_ENGLISH_US, IDC_FILE_PATH, nullptr, 80, 50, 158, 14},
    {"log, English", LANG_ENGLISH_US, IDC_LOG, nullptr, 5, 90, 235, 84},
    {"log, Japanese", LANG_JAPANESE, IDC_LOG, nullptr, 5, 115, 239, 100},
    {"progress, Japanese", LANG_JAPANESE, IDC_PROGRESS, nullptr, 5, 220, 240, 14},
    {"file version, Japanese", LANG_JAPANESE, IDC_FILE_VERSION, nullptr, 115, 85, 20, 8},
    {"drive version, English", LANG_ENGLISH_US, IDC_DRIVE_VERSION, nullptr, 215, 70, 20, 8},
};

// ASSERT_NE ends the whole test at the first row whose control is missing.
TEST(DialogLayouts, MainDialogPlacementsAndTexts) {
    for (const PlaceCase& row : kPlaceCases) {
        SCOPED_TRACE(row.name);
        const ControlTemplate* control = Control(Layout(IDD_UPDATER_DIALOG, row.language), row.id);
        ASSERT_NE(control, nullptr);
        if (row.text == nullptr) {
            EXPECT_EQ(control->text, nullptr);
        } else {
            EXPECT_STREQ(control->text, row.text);
        }
        EXPECT_EQ(control->x, row.x);
        EXPECT_EQ(control->y, row.y);
        EXPECT_EQ(control->cx, row.cx);
        EXPECT_EQ(control->cy, row.cy);
    }
}

// Positions 3 and 11 are IDC_STATIC entries in the checked order, so they are reached by index,
// not by id.
TEST(DialogLayouts, MainDialogTitleLines) {
    const DialogTemplate& english = Layout(IDD_UPDATER_DIALOG, LANG_ENGLISH_US);
    const DialogTemplate& japanese = Layout(IDD_UPDATER_DIALOG, LANG_JAPANESE);
    EXPECT_STREQ(english.controls[3].text, "Halvern MRX-270/J82 drive firmware update tool");
    EXPECT_STREQ(japanese.controls[3].text,
                 "Halvern MRX-270/J82 ドライブファームウェア書き換えツール");
    EXPECT_STREQ(english.controls[11].text, "Update progress indicator");
    EXPECT_STREQ(japanese.controls[11].text, "ファームウェア書き換えの進行状況");
}

// In both languages the about box has four controls in this order: icon, name, a third text whose
// content is not compared, and OK.
TEST(DialogLayouts, AboutBoxShowsIconNameAndOk) {
    for (LANGID language : kLanguages) {
        SCOPED_TRACE(language);
        const DialogTemplate& layout = Layout(IDD_ABOUTBOX, language);
        ASSERT_EQ(layout.controls.size(), 4u);
        const ControlTemplate& icon = layout.controls[0];
        // The low five bits of a static control's style give its type, which must be an icon taken
        // from IDR_MAINFRAME.
        EXPECT_EQ(icon.style & 0x1F, SS_ICON);
        EXPECT_EQ(icon.iconId, IDR_MAINFRAME);
        EXPECT_EQ(icon.x, 11);
        EXPECT_EQ(icon.y, 17);
        const ControlTemplate& name = layout.controls[1];
        EXPECT_STREQ(name.text, "velmtool Version 1.0");
        EXPECT_NE(name.style & SS_NOPREFIX, 0u);
        EXPECT_NE(name.style & WS_GROUP, 0u);
        EXPECT_NE(layout.controls[2].text, nullptr);
        const ControlTemplate& ok = layout.controls[3];
        EXPECT_EQ(ok.id, IDOK);
        EXPECT_STREQ(ok.text, "OK");
        // OK is the default button, starts a group and takes a tab stop.
        EXPECT_EQ(ok.style & (0xF | WS_GROUP | WS_TABSTOP),
                  BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP);
        EXPECT_EQ(ok.x, 178);
        EXPECT_EQ(ok.cx, 50);
    }
}

}  // namespace
