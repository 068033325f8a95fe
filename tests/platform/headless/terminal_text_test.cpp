/*
 * Checks TerminalText against a table of input and expected output. Ordinary UTF-8 text and tabs
 * pass through. CR and CRLF become LF. ESC, BEL, C1 controls and byte runs that are not valid
 * UTF-8 come out as U+FFFD, and a broken sequence never takes the CR after it.
 */
#include "platform/headless/terminal_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalText, KeepsTextAndDefusesWhatATerminalWouldObey) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain and UTF-8 text stays", "E: 1.20 閉じる\tx", "E: 1.20 閉じる\tx"},
        {"CRLF and a lone CR become line feeds", "\r\na\rb", "\na\nb"},
        {"an escape sequence from a drive is defused", "\x1b]0;pwned\x07",
         "\xEF\xBF\xBD]0;pwned\xEF\xBF\xBD"},
        {"a C1 control is defused",
         "a\xC2\x9B"
         "2J",
         "a\xEF\xBF\xBD"
         "2J"},
        {"a cut double-byte character becomes U+FFFD", std::string("ab\xE3\x81", 4),
         "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an overlong encoding is not UTF-8", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a surrogate is not UTF-8", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a broken sequence does not swallow a CR", "\xE0\x8D\r", "\xEF\xBF\xBD\xEF\xBF\xBD\n"},
    };
    for (const Case& row : cases) {
        // The case name goes into any failure message, because every row shares the one EXPECT_EQ
        // below.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::headless::TerminalText(row.in), row.out);
    }
}

}  // namespace
