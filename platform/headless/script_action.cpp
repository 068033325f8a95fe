/*
 * Turns script text into actions by looking each line's first word up among the registered script
 * words. The rest of the line is checked against the argument that word's gesture needs.
 * ParseScript splits the text at '\n' and numbers every line from 1, blank and comment lines
 * included. It stops at the first bad line. Blank lines and lines whose first non-blank character
 * is '#' yield no action.
 */
#include "platform/headless/script_action.h"

#include <charconv>

#include "base/short_quote.h"

namespace platform::headless {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    // A trailing '\r' is trimmed with the blanks, so a script with CR LF line ends parses the same
    // as one with LF.
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// A whole unsigned number: decimal, or hexadecimal after "0x".
bool ParseNumber(std::string_view text, bool allowHex, UINT& value) {
    int base = 10;
    if (allowHex && (text.starts_with("0x") || text.starts_with("0X"))) {
        text.remove_prefix(2);
        base = 16;
    }
    // An empty text and a leading sign are refused here; "0x" alone leaves an empty text and fails
    // too.
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return false;
    }
    auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed, so "12a" fails at 'a'; a value beyond UINT's range comes
    // back as an error and fails as well.
    return fault == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseActionLine(std::string_view line, std::optional<Action>& action, std::string& error) {
    action.reset();
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') {
        return true;
    }
    // find_first_of gives npos when the line has no blank; min turns that into the end of the
    // trimmed text.
    const std::size_t wordEnd = std::min(trimmed.find_first_of(" \t"), trimmed.size());
    const std::string_view word = trimmed.substr(0, wordEnd);
    // A typed text is kept as it is, blanks included; only the one separating blank goes.
    const std::string_view rest =
        wordEnd < trimmed.size() ? line.substr(line.find(word) + wordEnd + 1) : std::string_view();
    const std::string_view argument = Trim(rest);

    const ScriptWord* known = nullptr;
    // The loop keeps the first match, so a word registered twice always acts as its first
    // registration.
    for (const ScriptWord& candidate : ScriptWords()) {
        if (known == nullptr && candidate.word == word) {
            known = &candidate;
        }
    }
    if (known == nullptr) {
        error = "unknown action \"" + base::ShortQuote(word) + "\"; the actions are " +
                ScriptWordList();
        return false;
    }
    Action parsed;
    parsed.word = *known;
    switch (known->gesture) {
        case Gesture::Select:
            // The 0x7FFFFFFF limit keeps the item number within the range of a non-negative int.
            if (!ParseNumber(argument, false, parsed.number) || parsed.number > 0x7FFFFFFF) {
                error = known->word + " needs an item number (0, 1, ...), not \"" +
                        base::ShortQuote(argument) + "\"";
                return false;
            }
            break;
        case Gesture::AnyCommand:
            if (!ParseNumber(argument, true, parsed.number)) {
                error = known->word + " needs a command number (decimal or 0x...), not \"" +
                        base::ShortQuote(argument) + "\"";
                return false;
            }
            break;
        case Gesture::Type:
            // Type takes the raw rest, so typed blanks survive; the bare word with nothing after
            // it types an empty text.
            parsed.text = std::string(rest);
            break;
        case Gesture::OpenFile:
            if (argument.empty()) {
                error = known->word + " needs the path of a file";
                return false;
            }
            // A file name holds no NUL: the path opened would end there while the rest still
            // decided the version shown.
            if (argument.find('\0') != std::string_view::npos) {
                error = known->word + ": a path cannot hold a NUL byte";
                return false;
            }
            parsed.text = std::string(argument);
            break;
        // Every remaining gesture takes no argument, so any text after such a word makes the line
        // bad.
        default:
            if (!argument.empty()) {
                error = std::string(word) + " takes no argument, not \"" +
                        base::ShortQuote(argument) + "\"";
                return false;
            }
            break;
    }
    action = std::move(parsed);
    return true;
}

bool ParseScript(std::string_view text, std::vector<Action>& actions, std::string& error) {
    actions.clear();
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        // On a last line without '\n', find gives npos and min makes it the text's end; the
        // remove_prefix below then empties the text and ends the loop.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::optional<Action> action;
        std::string fault;
        if (!ParseActionLine(text.substr(0, end), action, fault)) {
            error = "line " + std::to_string(lineNumber) + ": " + fault;
            return false;
        }
        if (action.has_value()) {
            // Line numbers count blank and comment lines too, so they match the line a person sees
            // in an editor.
            action->line = lineNumber;
            actions.push_back(std::move(*action));
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return true;
}

}  // namespace platform::headless
