#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "resources/message_catalog.h"
#include "tests/support/file_contents.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Columns a terminal gives the line: two for a full-width character; -1 when it is not UTF-8.
int Columns(const std::string& line) {
    int columns = 0;
    for (std::size_t at = 0; at < line.size();) {
        const unsigned char lead = static_cast<unsigned char>(line[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 4;
        if (at + length > line.size()) {
            return -1;
        }
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t next = 1; next < length; ++next) {
            const unsigned char byte = static_cast<unsigned char>(line[at + next]);
            if (byte >> 6 != 2) {
                return -1;
            }
            point = point << 6 | (byte & 0x3F);
        }
        const bool wide =
            (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
            (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
            (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
            (point >= 0xFFE0 && point <= 0xFFE6);
        columns += wide ? 2 : 1;
        at += length;
    }
    return columns;
}

// Everything the program can show: the catalog in both languages and the texts held in the code.
std::string ProgramTexts() {
    std::string texts;
    for (const platform::CatalogEntry& entry : MessageCatalog()) {
        texts += std::string(entry.english) + "\n" + entry.japanese + "\n";
    }
    for (const char* folder : {"firmware", "update", "ui"}) {
        for (const auto& file : fs::directory_iterator(fs::path(VELM_SOURCE_DIR) / folder)) {
            texts += testsupport::ReadWholeFile(file.path());
        }
    }
    return texts;
}

struct DocumentCase {
    const char* file;
    std::string open;   // what opens a message heading at the start of a line
    std::string close;  // and closes it
};

const DocumentCase kDocuments[] = {
    {"README.TXT", "\"", "\""},
    {"README_JA.TXT", "「", "」"},
};

TEST(UserDocuments, LinesAreUtf8OfAtMostEightyColumns) {
    for (const DocumentCase& row : kDocuments) {
        SCOPED_TRACE(row.file);
        const std::vector<std::string> lines =
            Lines(testsupport::ReadWholeFile(fs::path(VELM_SOURCE_DIR) / "doc" / row.file));
        ASSERT_GT(lines.size(), 50u);
        for (const std::string& line : lines) {
            const int columns = Columns(line);
            EXPECT_GE(columns, 0) << "not UTF-8: " << line;
            EXPECT_LE(columns, 80) << line;
        }
    }
}

// A message the document explains is quoted as the program shows it, "..." standing for what
// the program fills in; each piece around those dots is a text of the program.
TEST(UserDocuments, EveryMessageExplainedIsOneTheProgramShows) {
    const std::string texts = ProgramTexts();
    for (const DocumentCase& row : kDocuments) {
        SCOPED_TRACE(row.file);
        int headings = 0;
        for (const std::string& line :
             Lines(testsupport::ReadWholeFile(fs::path(VELM_SOURCE_DIR) / "doc" / row.file))) {
            const std::size_t end = line.find(row.close, row.open.size());
            if (!line.starts_with(row.open) || end == std::string::npos) {
                continue;
            }
            ++headings;
            const std::string message = line.substr(row.open.size(), end - row.open.size());
            std::size_t start = 0;
            for (std::size_t dots = message.find("..."); start <= message.size();
                 dots = message.find("...", start)) {
                const std::string piece = message.substr(start, dots - start);
                EXPECT_TRUE(piece.empty() || texts.find(piece) != std::string::npos)
                    << "'" << piece << "' of " << line;
                start = dots == std::string::npos ? message.size() + 1 : dots + 3;
            }
        }
        EXPECT_GE(headings, 10);
    }
}

// Prose cannot be generated from the build: each document that names the program's version, its
// package or its zip names the project's version and no other.
TEST(UserDocuments, NameTheProjectVersion) {
    const std::regex named("velmtool[ _-]([0-9]+(\\.[0-9]+){3})");
    for (const char* file : {"doc/velmtool.1", "doc/README.TXT", "doc/README_JA.TXT", "README.md",
                             "packaging/README.md"}) {
        SCOPED_TRACE(file);
        const std::string text = testsupport::ReadWholeFile(fs::path(VELM_SOURCE_DIR) / file);
        int found = 0;
        for (std::sregex_iterator match(text.begin(), text.end(), named), end; match != end;
             ++match) {
            ++found;
            EXPECT_EQ((*match)[1].str(), VELM_PROJECT_VERSION) << match->str();
        }
        EXPECT_GE(found, 1);
    }
}

}  // namespace
