/*
 * Serialises a dialog's layout and its controls' state into the words of an extended dialog
 * template: a DLGTEMPLATEEX header, then one DLGITEMTEMPLATEEX per control. TemplateWriter appends
 * 16-bit words to one vector, with wider fields written as two words and strings as UTF-16 plus a
 * terminating zero. BuildDialogTemplate writes the header, caption and font, then WriteControl
 * appends each control in the snapshot's order, each one starting on a DWORD boundary.
 */
#include "platform/win32window/dialog_template.h"

#include <string_view>

#include "platform/win32/wide_text.h"

namespace platform::win32window {
namespace {

// The predefined control classes' atoms in a template.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kComboBoxAtom = 0x0085;

class TemplateWriter {
  public:
    void Word(WORD value) { m_words.push_back(value); }
    // Low word first, as the template is little-endian: 0x00010002 is written as 2, then 1.
    void Dword(DWORD value) {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void Short(short value) { Word(static_cast<WORD>(value)); }
    void Text(std::wstring_view text) {
        m_words.insert(m_words.end(), text.begin(), text.end());
        Word(0);
    }
    // Counted in words, so an odd count is two bytes past a DWORD boundary: 9 words (18 bytes)
    // gets one more word, making 20 bytes.
    void AlignToDword() {
        if (m_words.size() % 2 != 0) {
            Word(0);
        }
    }
    std::vector<WORD> Take() { return std::move(m_words); }

  private:
    std::vector<WORD> m_words;
};

// A predefined class is written as 0xFFFF followed by its atom. The progress bar has no atom, so
// its class name is written as text. A dialog kind used as a control is written as a static.
void WriteClass(TemplateWriter& writer, WindowKind kind) {
    WORD atom = 0;
    switch (kind) {
        case WindowKind::Button:
            atom = kButtonAtom;
            break;
        case WindowKind::Edit:
            atom = kEditAtom;
            break;
        case WindowKind::ComboBox:
            atom = kComboBoxAtom;
            break;
        case WindowKind::Progress:
            writer.Text(PROGRESS_CLASSW);
            return;
        case WindowKind::Static:
        case WindowKind::Dialog:
            atom = kStaticAtom;
            break;
    }
    writer.Word(0xFFFF);
    writer.Word(atom);
}

void WriteControl(TemplateWriter& writer, const ControlSnapshot& control) {
    const ControlTemplate* row = control.layout;
    DWORD style = control.style;
    if (!control.enabled) {
        style |= WS_DISABLED;
    }
    writer.AlignToDword();
    writer.Dword(0);  // help id
    writer.Dword(0);  // extended style
    writer.Dword(style);
    writer.Short(row != nullptr ? row->x : 0);
    writer.Short(row != nullptr ? row->y : 0);
    writer.Short(row != nullptr ? row->cx : 0);
    writer.Short(row != nullptr ? row->cy : 0);
    writer.Dword(static_cast<DWORD>(control.id));
    WriteClass(writer, control.kind);
    // An icon static's text would name a resource; its picture is set once it exists.
    const bool iconStatic = control.kind == WindowKind::Static && (control.style & 0xF) == SS_ICON;
    writer.Text(iconStatic ? std::wstring() : win32::WideForDisplay(control.text));
    writer.Word(0);  // no creation data
}

}  // namespace

std::vector<WORD> BuildDialogTemplate(const DialogSnapshot& dialog) {
    const DialogTemplate* layout = dialog.layout;
    if (layout == nullptr) {
        return {};
    }
    TemplateWriter writer;
    writer.Word(1);       // extended template, version 1
    writer.Word(0xFFFF);  // its signature
    writer.Dword(0);      // help id
    writer.Dword(layout->exStyle);
    // DS_SETFONT is what makes Windows read the point size, weight, italic, charset and face name
    // that follow the caption.
    writer.Dword((layout->style | DS_SETFONT) & ~DWORD{WS_VISIBLE});
    // The header's control count must match the number of items WriteControl appends below.
    writer.Word(static_cast<WORD>(dialog.controls.size()));
    writer.Short(0);
    writer.Short(0);
    writer.Short(layout->cx);
    writer.Short(layout->cy);
    writer.Word(0);  // no menu
    writer.Word(0);  // the dialog class
    writer.Text(win32::WideForDisplay(dialog.caption));
    writer.Word(static_cast<WORD>(layout->pointSize));
    writer.Word(FW_DONTCARE);
    writer.Word(MAKEWORD(FALSE, DEFAULT_CHARSET));  // not italic, default character set
    writer.Text(win32::WideForDisplay(layout->faceName != nullptr ? layout->faceName : ""));
    for (const ControlSnapshot& control : dialog.controls) {
        WriteControl(writer, control);
    }
    return writer.Take();
}

}  // namespace platform::win32window
