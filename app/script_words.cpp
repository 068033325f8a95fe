/*
 * Lists the script words for the program's dialogs. Each ties a gesture to a control id or a
 * system command id, along with the name a refusal shows. Words bound to no control carry 0 and an
 * empty name.
 */
#include "app/script_words.h"

#include "resources/resource_ids.h"

using platform::headless::Gesture;
using platform::headless::ScriptWord;

std::vector<ScriptWord> ProgramScriptWords() {
    // "select" and "type" both act on the drive list, while "about" carries IDM_ABOUTBOX as a
    // system command rather than a control.
    return {
        {"select", Gesture::Select, IDC_DRIVE_LIST, 0, "drive list"},
        {"type", Gesture::Type, IDC_DRIVE_LIST, 0, "drive list"},
        {"open", Gesture::OpenFile, IDC_OPEN_FILE, 0, "Open firmware file button"},
        {"open-cancel", Gesture::CancelFile, IDC_OPEN_FILE, 0, "Open firmware file button"},
        {"start", Gesture::Click, IDC_START, 0, "Start button"},
        {"ok", Gesture::Ok, 0, 0, ""},
        {"cancel", Gesture::Cancel, 0, 0, ""},
        {"about", Gesture::SystemCommand, 0, IDM_ABOUTBOX, ""},
        {"syscommand", Gesture::AnyCommand, 0, 0, ""},
        {"close", Gesture::Close, 0, 0, ""},
        {"wait", Gesture::Wait, 0, 0, ""},
    };
}
