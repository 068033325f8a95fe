/*
 * Checks that each Transcript call writes one JSON object and a newline to the stream it was
 * given, with keys in a fixed order for each event. Each table row pairs a call on a fresh
 * Transcript with the whole line it must produce. The rows cover quotes, CR and LF escaped inside
 * strings, a null path for a cancelled file dialog, UTF-8 kept as it is, and bytes that are not
 * UTF-8 turned into U+FFFD.
 */
#include "platform/headless/transcript.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

using platform::headless::Transcript;

// One row holds the call to make, as a function so each event's own arguments fit one table, and
// the expected line without its newline.
struct EventCase {
    const char* name;
    std::function<void(Transcript&)> write;
    const char* line;
};

TEST(Transcript, EachEventIsOneLineInItsFieldOrder) {
    const EventCase cases[] = {
        {"dialog", [](Transcript& t) { t.Dialog(102); }, R"({"ev":"dialog","id":102})"},
        {"text", [](Transcript& t) { t.Text(1005, "\r\nDone \"1.28\""); },
         R"({"ev":"text","id":1005,"text":"\r\nDone \"1.28\""})"},
        {"text of a control without id", [](Transcript& t) { t.Text(-1, ""); },
         R"({"ev":"text","id":-1,"text":""})"},
        {"enable", [](Transcript& t) { t.Enable(1003, false); },
         R"({"ev":"enable","id":1003,"on":false})"},
        {"list reset", [](Transcript& t) { t.ListReset(); }, R"({"ev":"list","op":"reset"})"},
        {"list insert", [](Transcript& t) { t.ListInsert(0, "E: HALVERN"); },
         R"({"ev":"list","op":"insert","pos":0,"text":"E: HALVERN"})"},
        {"list delete", [](Transcript& t) { t.ListDelete(0); },
         R"({"ev":"list","op":"delete","pos":0})"},
        {"list select", [](Transcript& t) { t.ListSelect(-1); },
         R"({"ev":"list","op":"select","pos":-1})"},
        {"range", [](Transcript& t) { t.Range(0, 100); }, R"({"ev":"range","lo":0,"hi":100})"},
        {"progress", [](Transcript& t) { t.Progress(22); }, R"({"ev":"progress","pos":22})"},
        {"box", [](Transcript& t) { t.Box("Error", "File x open failure", 1, 1); },
         R"({"ev":"box","caption":"Error","text":"File x open failure","style":1,"answer":1})"},
        {"menu item", [](Transcript& t) { t.Menu(16, "About..."); },
         R"({"ev":"menu","cmd":16,"text":"About..."})"},
        {"menu separator", [](Transcript& t) { t.Menu(0, ""); },
         R"({"ev":"menu","cmd":0,"text":""})"},
        {"file dialog answered", [](Transcript& t) { t.FileDialog("/fw/a.bin"); },
         R"({"ev":"filedialog","path":"/fw/a.bin"})"},
        {"file dialog cancelled", [](Transcript& t) { t.FileDialog(std::nullopt); },
         R"({"ev":"filedialog","path":null})"},
        {"end", [](Transcript& t) { t.End(102, 2); }, R"({"ev":"end","id":102,"result":2})"},
        {"UTF-8 stays as it is", [](Transcript& t) { t.Text(7, "閉じる"); },
         R"({"ev":"text","id":7,"text":"閉じる"})"},
        // A tail cut through a double-byte character, and a stray byte.
        {"bytes that are not UTF-8 become U+FFFD",
         [](Transcript& t) { t.Text(7, std::string("\x82\xe9.bin \xff", 8)); },
         "{\"ev\":\"text\",\"id\":7,\"text\":\"\xEF\xBF\xBD\xEF\xBF\xBD.bin \xEF\xBF\xBD\"}"},
    };
    for (const EventCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::ostringstream out;
        // A new stream and Transcript for each row, so every row's output is compared alone with
        // nothing left over from the row before.
        Transcript transcript(out);
        row.write(transcript);
        // The newline is added here, so rows show only the JSON object, yet a missing or doubled
        // line end still fails.
        EXPECT_EQ(out.str(), std::string(row.line) + "\n");
    }
}

}  // namespace
