#pragma once
// The scripted person's actions, one a line in the registered words: parsing and checking.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/script_words.h"
#include "platform/types.h"

namespace platform::headless {

struct Action {
    ScriptWord word;   // the registered word the line begins with
    UINT number = 0;   // Select: the item; AnyCommand: the command
    std::string text;  // Type: the text; OpenFile: the path
    int line = 0;      // 1-based line of the script
};

// Parses one line (without its line break). True with action empty for a blank line or a
// comment; false with error set ("unknown action ...") for a bad line.
bool ParseActionLine(std::string_view line, std::optional<Action>& action, std::string& error);

// Parses a whole script; on the first bad line returns false with error "line N: ...".
bool ParseScript(std::string_view text, std::vector<Action>& actions, std::string& error);

}  // namespace platform::headless
