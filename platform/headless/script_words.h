#pragma once
// The words of the scripted person's script. The application names what a person can do in its
// dialogs and which control each word acts on; the headless backend only knows the gestures.

#include <string>
#include <vector>

#include "platform/types.h"

namespace platform::headless {

// What the person's hand does, and the argument the word takes in the script.
enum class Gesture {
    Select,         // "WORD N": picks item N of the control's list
    Type,           // "WORD TEXT": types TEXT into the control's field
    OpenFile,       // "WORD PATH": clicks the control and picks PATH in the file dialog it opens
    CancelFile,     // clicks the control and cancels the file dialog it opens
    Click,          // clicks the control
    Ok,             // answers the message box (or the dialog over the main one) OK
    Cancel,         // answers it Cancel
    SystemCommand,  // sends the word's system command
    AnyCommand,     // "WORD N": sends system command N (decimal or 0x...)
    Close,          // the dialog's cancel command (Close button, Escape, window close)
    Wait,           // waits until every thread made by CreateThread has ended
};

struct ScriptWord {
    std::string word;  // as written in the script
    Gesture gesture = Gesture::Wait;
    int control = 0;          // the control a Select, Type, OpenFile, CancelFile or Click acts on
    UINT command = 0;         // SystemCommand: the command sent
    std::string controlName;  // the control in refusals: "the <name> is disabled"
};

// Sets the script's words, in the order an error message lists them; before the headless toolkit
// is installed or a script is parsed. Until then no word is known.
void RegisterScriptWords(std::vector<ScriptWord> words);

// The registered words; the word itself is unique (the first of two alike is taken).
const std::vector<ScriptWord>& ScriptWords();

// The words with their arguments as a person reads them in an error message:
// "select N, type TEXT, open PATH, ...".
std::string ScriptWordList();

}  // namespace platform::headless
