// Texts handed to a window thread: a text once handed over never changes, and a text that extends
// the last one is written after it in place.

#include "platform/window/shared_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::SharedText;
using platform::SharedTextWriter;

struct WriterCase {
    const char* name;
    std::vector<std::string> texts;  // handed over one after another by one writer
    std::vector<bool> inPlace;       // from the second text on: shares the bytes of the one before
};

TEST(SharedTextWriterTest, TextsHandedOverStayAsTheyWere) {
    const WriterCase cases[] = {
        {"line added", {"heading", "heading\r\nnext", "heading\r\nnext\r\nlast"}, {true, true}},
        {"same text again", {"a\r\nb", "a\r\nb"}, {true}},
        {"from nothing", {"", "\r\nfirst"}, {true}},
        {"same length, other text", {"abc", "abd", "abdx"}, {false, true}},
        {"shorter text", {"old log\r\nline", "\r\nnew", "\r\nnew line"}, {false, true}},
        {"outgrows its buffer",
         {"a", "a" + std::string(200, 'b'), "a" + std::string(201, 'b')},
         {false, true}},
        {"longer text that does not extend", {"abc", "xbcdef"}, {false}},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        SharedTextWriter writer;
        std::vector<SharedText> handed;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            handed.push_back(writer.Next(c.texts[i]));
            EXPECT_EQ(handed.back().View(), c.texts[i]) << "text " << i;
            if (i > 0) {
                EXPECT_EQ(handed[i].View().data() == handed[i - 1].View().data(), c.inPlace[i - 1])
                    << "text " << i;
            }
        }
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(handed[i].View(), c.texts[i]) << "text " << i << " changed later";
        }
    }
}

TEST(SharedTextTest, CopyOwnsItsBytes) {
    std::string source = "\r\nline";
    const SharedText text(source);
    source[2] = 'X';
    EXPECT_EQ(text.View(), "\r\nline");
    EXPECT_EQ(SharedText().View(), "");
    EXPECT_EQ(SharedText("").View(), "");
}

}  // namespace
