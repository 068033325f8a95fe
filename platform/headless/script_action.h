#pragma once
// The scripted person's actions, one a line: parsing and checking.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform::headless {

enum class ActionKind {
    Select,
    Type,
    Open,
    OpenCancel,
    Start,
    Ok,
    Cancel,
    About,
    SysCommand,
    Close,
    Wait
};

struct Action {
    ActionKind kind = ActionKind::Wait;
    UINT number = 0;   // select: the item; syscommand: the command
    std::string text;  // type: the text; open: the path
    int line = 0;      // 1-based line of the script
};

// The actions as a person reads them in an error message.
extern const char* const kActionList;

// Parses one line (without its line break). True with action empty for a blank line or a
// comment; false with error set ("unknown action ...") for a bad line.
bool ParseActionLine(std::string_view line, std::optional<Action>& action, std::string& error);

// Parses a whole script; on the first bad line returns false with error "line N: ...".
bool ParseScript(std::string_view text, std::vector<Action>& actions, std::string& error);

}  // namespace platform::headless
