/*
 * Checks how single action lines and whole scripts are parsed against the registered script words.
 * Each row of kLines gives either the expected word, gesture, number and text, or the start of the
 * expected error. ParseActionLine returns true with no action for blank and comment lines.
 * ParseScript keeps each action's line number and stops at the first bad line. RegisterScriptWords
 * replaces the known words, which changes both what parses and the word list shown in errors.
 * SetUp registers the small dialog's words before each test.
 */
#include "platform/headless/script_action.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/small_dialog.h"

namespace {

using platform::headless::Action;
using platform::headless::Gesture;
using platform::headless::ParseActionLine;
using platform::headless::ParseScript;

class ScriptAction : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::RegisterSmallDialogScriptWords(); }
};

struct LineCase {
    const char* name;
    std::string_view line;
    bool skipped;      // blank or comment
    const char* word;  // when parsed: the registered word
    Gesture gesture;
    unsigned number;    // select, syscommand
    const char* text;   // type, open
    const char* error;  // non-null: the line is refused with an error starting so
};

// 100 letters: the error line quotes the first 64 of them.
const std::string kLongWord(100, 'x');
// After the first 64 letters come "..." and the closing quote. The match is by prefix, so the list
// of actions is not repeated here.
const std::string kLongWordError =
    "unknown action \"" + std::string(64, 'x') + "...\"; the actions are";

// select takes an unsigned decimal that must fit an int, with no sign and no trailing characters.
// syscommand takes decimal or 0x hex up to 32 bits. type keeps everything after the single blank
// that follows the word, so "type  E: x " yields " E: x ". The NUL row gives an explicit length of
// 14 so the string_view keeps the embedded NUL.
const LineCase kLines[] = {
    {"blank line is skipped", "   \t", true, "", {}, 0, "", nullptr},
    {"comment is skipped", "  # select 9", true, "", {}, 0, "", nullptr},
    {"select takes a decimal item", "select 1", false, "select", Gesture::Select, 1, "", nullptr},
    {"a CRLF line ending is dropped", "select 2\r", false, "select", Gesture::Select, 2, "",
     nullptr},
    {"syscommand takes hex", "syscommand 0xF060", false, "syscommand", Gesture::AnyCommand, 0xF060,
     "", nullptr},
    {"syscommand takes decimal", "syscommand 16", false, "syscommand", Gesture::AnyCommand, 16, "",
     nullptr},
    {"type keeps blanks after the one separator", "type  E: x ", false, "type", Gesture::Type, 0,
     " E: x ", nullptr},
    {"type with nothing types the empty text", "type", false, "type", Gesture::Type, 0, "",
     nullptr},
    {"open takes the rest as the path", "open dir/my file.bin", false, "open", Gesture::OpenFile, 0,
     "dir/my file.bin", nullptr},
    {"open-cancel", "open-cancel", false, "open-cancel", Gesture::CancelFile, 0, "", nullptr},
    {"start", " start ", false, "start", Gesture::Click, 0, "", nullptr},
    {"ok", "ok", false, "ok", Gesture::Ok, 0, "", nullptr},
    {"cancel", "cancel", false, "cancel", Gesture::Cancel, 0, "", nullptr},
    {"about", "about", false, "about", Gesture::SystemCommand, 0, "", nullptr},
    {"close", "close", false, "close", Gesture::Close, 0, "", nullptr},
    {"wait", "wait", false, "wait", Gesture::Wait, 0, "", nullptr},
    {"unknown action lists the actions",
     "press 3",
     false,
     "",
     {},
     0,
     "",
     "unknown action \"press\"; the actions are select N, type TEXT, open PATH, open-cancel, "
     "start, ok, cancel, about, syscommand N, close, wait"},
    {"action names are case sensitive", "Start", false, "", {}, 0, "", "unknown action \"Start\""},
    {"a long word is quoted short", kLongWord, false, "", {}, 0, "", kLongWordError.c_str()},
    {"select without a number", "select", false, "", {}, 0, "", "select needs an item number"},
    {"select with a negative number",
     "select -1",
     false,
     "",
     {},
     0,
     "",
     "select needs an item number"},
    {"select with trailing junk", "select 1x", false, "", {}, 0, "", "select needs an item number"},
    {"select beyond an int",
     "select 4294967295",
     false,
     "",
     {},
     0,
     "",
     "select needs an item number"},
    {"syscommand beyond 32 bits",
     "syscommand 0x100000000",
     false,
     "",
     {},
     0,
     "",
     "syscommand needs a command number"},
    {"open without a path", "open  ", false, "", {}, 0, "", "open needs the path of a file"},
    {"open with a NUL in the path",
     std::string_view("open /a\0b.128", 14),
     false,
     "",
     {},
     0,
     "",
     "open: a path cannot hold a NUL byte"},
    {"start with an argument",
     "start now",
     false,
     "",
     {},
     0,
     "",
     "start takes no argument, not \"now\""},
};

TEST_F(ScriptAction, ParsesEachLineOrRefusesIt) {
    for (const LineCase& row : kLines) {
        SCOPED_TRACE(row.name);
        std::optional<Action> action;
        std::string error;
        const bool parsed = ParseActionLine(row.line, action, error);
        if (row.error != nullptr) {
            EXPECT_FALSE(parsed);
            // rfind at position 0 matches only at the start, so this is a prefix test.
            EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
            continue;
        }
        ASSERT_TRUE(parsed) << error;
        // Blank and comment lines parse successfully but leave action empty.
        if (row.skipped) {
            EXPECT_FALSE(action.has_value());
            continue;
        }
        ASSERT_TRUE(action.has_value());
        EXPECT_EQ(action->word.word, row.word);
        EXPECT_EQ(action->word.gesture, row.gesture);
        EXPECT_EQ(action->number, row.number);
        EXPECT_EQ(action->text, row.text);
    }
}

TEST_F(ScriptAction, ScriptKeepsLineNumbersAndNamesTheFirstBadLine) {
    std::vector<Action> actions;
    std::string error;
    ASSERT_TRUE(ParseScript("# demo\r\nselect 1\r\n\r\nstart\nok", actions, error)) << error;
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].line, 2);
    EXPECT_EQ(actions[1].line, 4);
    EXPECT_EQ(actions[2].word.gesture, Gesture::Ok);
    EXPECT_EQ(actions[2].line, 5);

    EXPECT_FALSE(ParseScript("start\n\nselect two\nbogus\n", actions, error));
    EXPECT_EQ(error.rfind("line 3: select needs an item number", 0), 0u) << error;
}

}  // namespace

TEST_F(ScriptAction, TheRegisteredWordsAreTheScriptsWords) {
    // Replaces the registered words, so afterwards select is unknown and errors list only pick N
    // and press. SetUp registers the small dialog's words again before each test of this fixture.
    platform::headless::RegisterScriptWords({
        {"pick", Gesture::Select, 7, 0, "list"},
        {"press", Gesture::Click, 8, 0, "Go button"},
    });
    std::optional<Action> action;
    std::string error;
    ASSERT_TRUE(ParseActionLine("pick 2", action, error)) << error;
    ASSERT_TRUE(action.has_value());
    // The word carries its control number 7 into the parsed action.
    EXPECT_EQ(action->word.control, 7);
    EXPECT_EQ(action->number, 2u);
    EXPECT_FALSE(ParseActionLine("pick", action, error));
    // The full message shows the expected form and quotes the empty argument.
    EXPECT_EQ(error, "pick needs an item number (0, 1, ...), not \"\"");
    EXPECT_FALSE(ParseActionLine("select 1", action, error));
    EXPECT_EQ(error, "unknown action \"select\"; the actions are pick N, press");
}
