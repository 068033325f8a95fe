/*
 * Checks what ProgressDisplay writes to a stdio file in three modes: a terminal bar redrawn in
 * place with carriage returns, plain percentage lines, and nothing at all. Each test opens a fresh
 * file through OutputFile, calls Log, Progress and Finish in that order, then reads every byte
 * back with Written and compares the whole text.
 */
#include "app/command_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A file in the test's own folder, open for writing and reading back.
class OutputFile {
  public:
    // m_folder is declared before m_file, so the folder exists before the file is opened inside it
    // and the file is closed before the folder is removed.
    OutputFile() : m_file(std::fopen((m_folder.Path() / "out.txt").string().c_str(), "w+b")) {}
    std::FILE* Get() const { return m_file.get(); }

  private:
    testsupport::TempFolder m_folder;
    std::unique_ptr<std::FILE, FileCloser> m_file;
};

// What the display wrote, read back from its file.
std::string Written(std::FILE* file) {
    // Flushing and rewinding moves from writing to reading on the same w+b stream, so reading
    // starts at byte 0 and sees everything the display wrote.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int byte = std::fgetc(file); byte != EOF; byte = std::fgetc(file)) {
        text += static_cast<char>(byte);
    }
    return text;
}

// Its 37 spaces match the bar's width: "[" plus 30 cells plus "]" plus a five-character percentage
// (" 100%" or "  50%") is 1 + 30 + 1 + 5 = 37.
const std::string kBlankBarLine = "\r" + std::string(37, ' ') + "\r";

TEST(CommandProgress, TerminalBarIsRedrawnInPlaceWithoutEscapeSequences) {
    const OutputFile file;
    ASSERT_NE(file.Get(), nullptr);
    ProgressDisplay display(file.Get(), true, true);
    display.Log("Writing.\r\n");
    display.Progress(50);
    display.Progress(100);
    // The second Log repeats "Writing.\r\n", and the expected text shows only "Done." written
    // after the bar is blanked, followed by the redrawn full bar.
    display.Log("Writing.\r\nDone.");
    display.Finish();
    const std::string half = "[" + std::string(15, '#') + std::string(15, '.') + "]  50%";
    const std::string full = "[" + std::string(30, '#') + "] 100%";
    EXPECT_EQ(Written(file.Get()),
              "Writing.\n" + half + kBlankBarLine + full + kBlankBarLine + "Done.\n" + full + "\n");
}

// The expected text for 0, 5, 12, 19, 20 and 100 is a line for 12, 20 and 100 only: 0 and 5 write
// nothing, and 19 falls in the same tenth that 12 already reported.
TEST(CommandProgress, PlainOutputGivesEveryTenthAsALine) {
    const OutputFile file;
    ASSERT_NE(file.Get(), nullptr);
    ProgressDisplay display(file.Get(), false, true);
    for (const int percent : {0, 5, 12, 19, 20, 100}) {
        display.Progress(percent);
    }
    display.Finish();
    EXPECT_EQ(Written(file.Get()), "velmtool: 12%\nvelmtool: 20%\nvelmtool: 100%\n");
}

TEST(CommandProgress, QuietWritesNothing) {
    const OutputFile file;
    ASSERT_NE(file.Get(), nullptr);
    // With false as the third constructor argument, the file must stay empty even though Log,
    // Progress and Finish are all called.
    ProgressDisplay display(file.Get(), true, false);
    display.Log("Writing.\r\n");
    display.Progress(40);
    display.Finish();
    EXPECT_EQ(Written(file.Get()), "");
}

}  // namespace
