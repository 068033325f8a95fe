/*
 * Checks the program's message catalog through the platform loaders. Each sample id must load as
 * its exact English text under the C locale and its exact Japanese text under ja_JP.UTF-8, both
 * through LoadCatalogText and through LoadStringA into a fixed buffer. ResourceLanguage clears the
 * locale variables and sets LC_ALL for one scope, so each language pass starts from a known
 * environment. The suite registers the resource table once, before any lookup. Separate tests
 * check that the catalog holds each id from 101 to 139 except 112 exactly once with non-empty
 * texts, and that LC_MESSAGES, not LC_CTYPE, picks the language.
 */
#include "resources/message_catalog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "platform/resources.h"
#include "platform/window.h"
#include "resources/resource_table.h"
#include "tests/support/scoped_env.h"

namespace {

// Sets the locale variables for the life of the object, so the resource language follows them.
class ResourceLanguage {
  public:
    // All three variables are cleared first so none of them leaks in from the environment the
    // tests run in; m_env puts them back when the object goes out of scope.
    explicit ResourceLanguage(const char* lcAll) {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            m_env.Set(name, std::nullopt);
        }
        m_env.Set("LC_ALL", lcAll);
    }

  private:
    testsupport::ScopedEnv m_env;
};

// One sample id with the text expected in each language; ids the catalog does not hold are
// expected to load as empty text in both.
struct CatalogCase {
    const char* name;
    platform::UINT id;
    const char* english;
    const char* japanese;
};

// The rows cover a mnemonic, \r\n at the start, inside or nowhere, a trailing blank, leading
// blanks and full-width characters, because loading must keep every byte; the last three ids fall
// in the gap or outside the catalog.
const CatalogCase kCatalogCases[] = {
    {"menu item with mnemonic and half-width katakana", 101, "velmtool version(&A)...",
     "velmtool のﾊﾞｰｼﾞｮﾝ情報(&A)..."},
    {"box text", 102, "Device open failed", "選択されているデバイスにアクセスできません"},
    {"captions differ only in Japanese", 105, "Update stopped", "ファイルオープンエラー"},
    {"box text with a full-width stop", 108, "Down grade to ver. 1.28 is not allowed",
     "バージョン1.28へのダウングレードはサポートしておりません．"},
    {"box text broken inside in Japanese only", 110,
     "Disc is in drive. Please remove disc from drive.",
     "ドライブ内にディスクが入っています．\r\nディスクを取り出してください"},
    {"log line starts its own line", 114, "\r\nSelect firmware file to update",
     "\r\nファームウェアファイルを選択してください"},
    {"log text continues the current line", 119, "done", "完了"},
    {"full-width digit", 122, "\r\nrestarting drive. Please wait 4 sec.",
     "\r\nドライブをリブートしています．４秒お待ち下さい．"},
    {"log text after an empty line", 126, "\r\n\r\nUpdate firmware is complete.",
     "\r\n\r\nファームウェアの書き換えが正常に終わりました．"},
    {"trailing blank kept", 127, "\r\n\r\nNew firmware version is ",
     "\r\n\r\n書き換え後のファームウェアバージョンは，"},
    {"line end text", 128, ".", "です．"},
    {"several breaks and a blank before one", 131,
     "\r\nDrive restart failure, no response from drive \r\nPlease turn off and power on "
     "computer,\r\nthen check drive firmware version again.",
     "\r\nドライブから応答がありません．\r\nコンピュータを再起動してMRX-270が認識されるか確かめて"
     "ください．"},
    {"heading indented by 24 and 36 blanks", 135, "                        [ATTENTION]",
     "                                    【ご使用の前に】"},
    {"last attention line", 139, "\r\n\r\nRemove disc from drive.",
     "\r\n\r\n・ファームウェアの書き換えを行う前にディスクを取り出してください．"},
    {"unused id 112", 112, "", ""},
    {"below the catalog", 100, "", ""},
    {"above the catalog", 140, "", ""},
};

class CatalogTest : public testing::TestWithParam<CatalogCase> {
  protected:
    // Runs once for the whole suite, before the first row looks anything up.
    static void SetUpTestSuite() { platform::RegisterResources(ProgramResources()); }
};

TEST_P(CatalogTest, LoadsEachLanguageExactly) {
    const CatalogCase& row = GetParam();
    // The locale is streamed into each failure so the message shows which language pass failed.
    for (const auto& [locale, expected] :
         {std::pair{"C", row.english}, std::pair{"ja_JP.UTF-8", row.japanese}}) {
        ResourceLanguage language(locale);
        EXPECT_EQ(platform::LoadCatalogText(row.id), expected) << locale;
        char buffer[512];
        // The returned length, not a terminator, bounds the compared string, so an id that loads
        // nothing compares as "".
        const int length = platform::LoadStringA(row.id, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, length), expected) << locale;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, CatalogTest, testing::ValuesIn(kCatalogCases),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so every
                             // other byte becomes '_', including each byte of a multibyte
                             // character; "unused id 112" gives "unused_id_112".
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(CatalogContents, HoldsEveryIdFrom101To139But112InBothLanguages) {
    std::set<platform::UINT> ids;
    for (const platform::CatalogEntry& entry : MessageCatalog()) {
        // insert's second member is false when the id was already in the set, which flags a
        // duplicate entry.
        EXPECT_TRUE(ids.insert(entry.id).second) << "id " << entry.id << " twice";
        EXPECT_STRNE(entry.english, "") << entry.id;
        EXPECT_STRNE(entry.japanese, "") << entry.id;
    }
    std::set<platform::UINT> expected;
    // Builds the 38 ids 101..139 without 112, so comparing whole sets fails on a missing id and on
    // an extra one alike.
    for (platform::UINT id = 101; id <= 139; ++id) {
        if (id != 112) {
            expected.insert(id);
        }
    }
    EXPECT_EQ(ids, expected);
}

TEST(CatalogContents, LanguageFollowsMessagesNotCharacterType) {
    // This test is outside the CatalogTest suite, so it registers the resources itself.
    platform::RegisterResources(ProgramResources());
    testsupport::ScopedEnv env;
    // With LC_ALL unset, LC_MESSAGES=C must win over LC_CTYPE and LANG, both Japanese, so id 124
    // loads in English.
    env.Set("LC_ALL", std::nullopt);
    env.Set("LC_MESSAGES", "C");
    env.Set("LC_CTYPE", "ja_JP.UTF-8");
    env.Set("LANG", "ja_JP.UTF-8");
    EXPECT_EQ(platform::LoadCatalogText(124), "Message");
    // Once LC_MESSAGES is unset as well, LANG decides and the Japanese text is expected.
    env.Set("LC_MESSAGES", std::nullopt);
    EXPECT_EQ(platform::LoadCatalogText(124), "確認");
}

}  // namespace
