// The layouts made into real dialogs by the Win32 backend, in this process: every control where
// its dialog units put it with the dialog's own font, of its class, with its styles and text, and
// the dialog's font as the layout names it. Needs a display (Wine on Xvfb).

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32window/win32_dialog.h"
#include "resources/dialog_layouts.h"
#include "resources/icon_data.h"

namespace {

using platform::ControlClass;
using platform::win32::WideForDisplay;
using platform::win32window::Win32Dialog;

const wchar_t* ClassOf(ControlClass controlClass) {
    switch (controlClass) {
        case ControlClass::Button:
            return L"Button";
        case ControlClass::Static:
            return L"Static";
        case ControlClass::Edit:
            return L"Edit";
        case ControlClass::ComboBox:
            return L"ComboBox";
        case ControlClass::Progress:
            return PROGRESS_CLASSW;
    }
    return L"";
}

platform::WindowKind KindOf(ControlClass controlClass) {
    switch (controlClass) {
        case ControlClass::Button:
            return platform::WindowKind::Button;
        case ControlClass::Static:
            return platform::WindowKind::Static;
        case ControlClass::Edit:
            return platform::WindowKind::Edit;
        case ControlClass::ComboBox:
            return platform::WindowKind::ComboBox;
        case ControlClass::Progress:
            return platform::WindowKind::Progress;
    }
    return platform::WindowKind::Static;
}

// The toolkit's copy of a dialog fresh from its layout; handles are keys only.
platform::DialogSnapshot SnapshotOfLayout(const platform::DialogTemplate& layout) {
    platform::DialogSnapshot dialog;
    dialog.handle = reinterpret_cast<platform::HWND>(std::uintptr_t{0x1000});
    dialog.id = static_cast<int>(layout.id);
    dialog.layout = &layout;
    dialog.caption = layout.caption;
    for (const platform::ControlTemplate& row : layout.controls) {
        platform::ControlSnapshot control;
        control.handle =
            reinterpret_cast<platform::HWND>(std::uintptr_t{0x1001} + dialog.controls.size());
        control.id = row.id;
        control.kind = KindOf(row.controlClass);
        control.style = row.style;
        control.layout = &row;
        control.text = row.text != nullptr ? row.text : "";
        if (row.iconId != 0) {
            control.icon = MainframeIconFile();  // the one icon of the resources
        }
        dialog.controls.push_back(control);
    }
    return dialog;
}

// Pixels of a place given in dialog units: Windows converts the origin and the size each on
// its own, so the far edge is the rounded origin plus the rounded size.
RECT DialogUnits(HWND dialog, int x, int y, int cx, int cy) {
    RECT origin{x, y, 0, 0};
    RECT size{cx, cy, 0, 0};
    MapDialogRect(dialog, &origin);
    MapDialogRect(dialog, &size);
    return RECT{origin.left, origin.top, origin.left + size.left, origin.top + size.top};
}

RECT ClientRectOf(HWND control, HWND dialog) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The layouts' language numbers are the system's.
bool IsJapanese(const platform::DialogTemplate& layout) {
    return PRIMARYLANGID(layout.language) == LANG_JAPANESE;
}

std::string Name(const platform::DialogTemplate& layout) {
    return "layout " + std::to_string(layout.id) + (IsJapanese(layout) ? " ja" : " en");
}

class DialogLayout : public testing::TestWithParam<const platform::DialogTemplate*> {
  protected:
    static void SetUpTestSuite() {
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
    }
};

TEST_P(DialogLayout, ControlsWhereTheirDialogUnitsPutThem) {
    const platform::DialogTemplate& layout = *GetParam();
    Win32Dialog window(SnapshotOfLayout(layout), nullptr);
    HWND dialog = window.Window();
    ASSERT_NE(dialog, nullptr) << Name(layout);

    RECT client{};
    GetClientRect(dialog, &client);
    const RECT size = DialogUnits(dialog, 0, 0, layout.cx, layout.cy);
    EXPECT_EQ(client.right, size.right) << Name(layout);
    EXPECT_EQ(client.bottom, size.bottom) << Name(layout);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)) & layout.style,
              layout.style & ~DWORD{WS_VISIBLE})
        << Name(layout) << ": shown only once initialised";

    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof(font),
               &font);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(font.lfHeight, -MulDiv(layout.pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(std::wstring(font.lfFaceName), WideForDisplay(layout.faceName)) << Name(layout);

    HWND child = GetWindow(dialog, GW_CHILD);
    for (std::size_t index = 0; index < layout.controls.size(); ++index) {
        const platform::ControlTemplate& row = layout.controls[index];
        const std::string name = Name(layout) + " row " + std::to_string(index + 1);
        ASSERT_NE(child, nullptr) << name;
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        EXPECT_EQ(_wcsicmp(className, ClassOf(row.controlClass)), 0) << name;
        EXPECT_EQ(GetDlgCtrlID(child), row.id) << name;
        // The dialog turns an edit's border into a sunken edge; a combo box hands its scroll bar
        // to its list.
        const DWORD kept = row.style & ~DWORD{WS_BORDER} &
                           ~(row.controlClass == ControlClass::ComboBox ? DWORD{WS_VSCROLL} : 0);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) & kept, kept) << name;

        const RECT expected = DialogUnits(dialog, row.x, row.y, row.cx, row.cy);
        const RECT shown = ClientRectOf(child, dialog);
        const bool icon = row.controlClass == ControlClass::Static && (row.style & 0xF) == SS_ICON;
        EXPECT_EQ(shown.left, expected.left) << name;
        EXPECT_EQ(shown.top, expected.top) << name;
        if (row.controlClass == ControlClass::ComboBox) {
            // The layout's height holds the dropped list; the closed box is shorter.
            EXPECT_EQ(shown.right, expected.right) << name;
            EXPECT_LT(shown.bottom, expected.bottom) << name;
        } else if (icon) {
            // An icon static takes its picture's size.
            EXPECT_EQ(shown.right - shown.left, GetSystemMetrics(SM_CXICON)) << name;
        } else {
            EXPECT_EQ(shown.right, expected.right) << name;
            EXPECT_EQ(shown.bottom, expected.bottom) << name;
        }
        if (row.text != nullptr) {
            wchar_t text[128] = {};
            GetWindowTextW(child, text, 128);
            EXPECT_EQ(std::wstring(text), WideForDisplay(row.text)) << name;
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr) << Name(layout) << ": no control beyond the layout's";
}

// The width of the window's icon `which` (ICON_BIG, ICON_SMALL); 0 when it has none.
int IconWidth(HWND dialog, WPARAM which) {
    auto shown = reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, which, 0));
    ICONINFO info{};
    if (shown == nullptr || !GetIconInfo(shown, &info)) {
        return 0;
    }
    BITMAP picture{};
    GetObjectW(info.hbmColor, sizeof(picture), &picture);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return picture.bmWidth;
}

// The window icons from icon 128's two pictures at the window's own DPI, made again when the
// window moves to a screen of another scale; the system menu's own items after the system's.
TEST_P(DialogLayout, IconsAndSystemMenuItems) {
    const platform::DialogTemplate& layout = *GetParam();
    Win32Dialog window(SnapshotOfLayout(layout), nullptr);
    HWND dialog = window.Window();
    ASSERT_NE(dialog, nullptr) << Name(layout);

    window.SetIcons(MainframeIconFile(), MainframeIconFile());
    const auto expectSidesAt = [dialog](UINT dpi) {
        EXPECT_EQ(IconWidth(dialog, ICON_BIG), GetSystemMetricsForDpi(SM_CXICON, dpi)) << dpi;
        EXPECT_EQ(IconWidth(dialog, ICON_SMALL), GetSystemMetricsForDpi(SM_CXSMICON, dpi)) << dpi;
    };
    expectSidesAt(GetDpiForWindow(dialog));
    for (const UINT dpi : {144u, 192u, 96u}) {
        RECT place{};
        GetWindowRect(dialog, &place);
        SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&place));
        expectSidesAt(dpi);
    }

    HMENU menu = GetSystemMenu(dialog, FALSE);
    ASSERT_NE(menu, nullptr);
    const int before = GetMenuItemCount(menu);
    window.AddMenuItem({0, ""});
    window.AddMenuItem({16, "velmtool version(&A)..."});
    ASSERT_EQ(GetMenuItemCount(menu), before + 2);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(before), MF_BYPOSITION) & MF_SEPARATOR,
              UINT{MF_SEPARATOR});
    EXPECT_EQ(GetMenuItemID(menu, before + 1), 16u);
    wchar_t text[64] = {};
    GetMenuStringW(menu, 16, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), L"velmtool version(&A)...");
}

std::vector<const platform::DialogTemplate*> AllLayouts() {
    std::vector<const platform::DialogTemplate*> layouts;
    for (const platform::DialogTemplate& layout : DialogLayouts()) {
        layouts.push_back(&layout);
    }
    return layouts;
}

INSTANTIATE_TEST_SUITE_P(Layouts, DialogLayout, testing::ValuesIn(AllLayouts()),
                         [](const testing::TestParamInfo<const platform::DialogTemplate*>& info) {
                             return "dialog" + std::to_string(info.param->id) +
                                    (IsJapanese(*info.param) ? "ja" : "en");
                         });

}  // namespace
