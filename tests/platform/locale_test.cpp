/*
 * Checks how the OEM code page and the resource language are chosen from the locale variables.
 * Each choice takes the first set, non-empty variable of its own list: LC_MESSAGES decides the
 * language, LC_CTYPE the code page, LC_ALL before either and LANG after. Only a value starting
 * with ja picks Japanese and 932; anything else gives English and 437.
 */
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/scoped_env.h"

namespace {

using namespace platform;
using Value = std::optional<std::string>;

TEST(LocaleTest, EachChoiceTakesTheFirstSetVariableOfItsOwnList) {
    struct Case {
        const char* name;
        Value lcAll, lcMessages, lcCtype, lang;
        UINT codePage;
        LANGID language;
    };
    const Case cases[] = {
        {"nothing set", {}, {}, {}, {}, 437, LANG_ENGLISH_US},
        {"LANG Japanese", {}, {}, {}, "ja_JP.UTF-8", 932, LANG_JAPANESE},
        {"LC_ALL wins over LANG", "C", {}, {}, "ja_JP.UTF-8", 437, LANG_ENGLISH_US},
        {"empty LC_ALL is skipped", "", {}, {}, "ja_JP.UTF-8", 932, LANG_JAPANESE},
        {"messages and code page apart", {}, "ja_JP.UTF-8", "en_US.UTF-8", {}, 437, LANG_JAPANESE},
        {"code page alone Japanese",
         {},
         "en_US.UTF-8",
         "ja_JP.eucJP",
         "en_US",
         932,
         LANG_ENGLISH_US},
        {"starts with ja only", {}, {}, {}, "jv_ID", 437, LANG_ENGLISH_US},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Sets or clears all four variables for the row and puts them back when the row ends.
        testsupport::ScopedEnv env;
        env.Set("LC_ALL", row.lcAll);
        env.Set("LC_MESSAGES", row.lcMessages);
        env.Set("LC_CTYPE", row.lcCtype);
        env.Set("LANG", row.lang);
        EXPECT_EQ(GetOEMCP(), row.codePage);
        EXPECT_EQ(GetResourceLanguage(), row.language);
    }
}

}  // namespace
