/*
 * Tests base::ShortQuote, which keeps text up to a byte limit and adds "..." only when it cuts.
 * The limit is base::kShortQuoteBytes unless a row gives its own. The cut never splits a UTF-8
 * character, and control bytes become "?".
 */
#include "base/short_quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShortQuote, KeepsShortInputAndCutsLongInputWhereACharacterStarts) {
    const std::string sixtyFour(64, 'a');
    // "é" is two bytes, "日" three: placed across the 64-byte mark they must not be split.
    const std::string accentAcross = std::string(63, 'a') + "\xC3\xA9" + "tail";
    const std::string wideAcross = std::string(62, 'a') + "\xE6\x97\xA5" + "tail";
    struct Case {
        const char* name;
        std::string text;
        std::string quoted;
        std::size_t limit = base::kShortQuoteBytes;
    } cases[] = {
        {"empty", "", ""},
        {"short input is kept whole", "E=sim:drive.json", "E=sim:drive.json"},
        {"exactly the limit is kept whole", sixtyFour, sixtyFour},
        {"one byte past the limit is cut", sixtyFour + "b", sixtyFour + "..."},
        {"megabytes become one short piece", std::string(10 << 20, 'z'),
         std::string(64, 'z') + "..."},
        {"a two-byte character across the mark stays out whole", accentAcross,
         std::string(63, 'a') + "..."},
        {"a three-byte character across the mark stays out whole", wideAcross,
         std::string(62, 'a') + "..."},
        {"bytes that are no characters are cut at the mark at most three early",
         std::string(100, '\x80'), std::string(61, '\x80') + "..."},
        {"control bytes cannot reach the terminal", "a\nb\x1b[2J\x7F\t", "a?b?[2J??"},
        {"a caller's own limit", "0123456789", "0123...", 4},
        {"a control byte past the cut is gone with the rest", "abcd\n", "abc...", 3},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(base::ShortQuote(row.text, row.limit), row.quoted);
    }
}

}  // namespace
