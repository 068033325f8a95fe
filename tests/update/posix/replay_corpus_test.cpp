// The recordings kept in tests/replay/corpus (made by scripts/make-replay-corpus) replayed as the
// drive: each run shows the person what the recorded run showed, and never leaves its recording.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The case's folder is written FOLDER in its files.
std::string InFolder(std::string text, const std::string& folder) {
    // The search goes on past the inserted folder, so a folder path that itself contains FOLDER is
    // not replaced again. For "FOLDER/a FOLDER/b" with folder "/tmp/x", the second search starts
    // at 6 and finds the next FOLDER at 9.
    for (std::size_t at = text.find("FOLDER"); at != std::string::npos;
         at = text.find("FOLDER", at + folder.size())) {
        // 6 is the length of "FOLDER".
        text.replace(at, 6, folder);
    }
    return text;
}

// Each line must be one whole JSON value. A final newline adds no line, but a blank line in the
// middle makes parse throw.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// Splits on any whitespace, so "--version 1.30 --secondary ULMOR" becomes four arguments and no
// argument can hold a space.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Each case folder holds recording.jsonl, script.txt, transcript.jsonl and firmware.
const fs::path kCorpus = fs::path(VELM_SOURCE_DIR) / "tests/replay/corpus";

// Replays the corpus case `name` in folder, with the firmware files that firmware's lines make.
testsupport::ProgramRun Replay(const testsupport::TempFolder& folder, const std::string& name,
                               const std::string& firmware) {
    const fs::path source = kCorpus / name;
    const std::string here = folder.Path().string();
    std::istringstream lines(firmware);
    // Each firmware line is one make-firmware run, and "--dir" is added so that every file lands
    // in the run's folder.
    for (std::string line; std::getline(lines, line);) {
        testsupport::ProgramOptions make;
        make.program = std::string(VELM_BINARY_DIR) + "/tools/make-firmware";
        make.arguments = Words(line + " --dir " + here);
        make.workingDirectory = folder.Path();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in a function
        // that returns void.
        EXPECT_EQ(testsupport::RunProgram(make).exitStatus, 0) << line;
    }
    // A copy of the recording with the run's folder put in, so the paths it holds match the ones
    // this run opens.
    folder.Write("recording.jsonl",
                 InFolder(testsupport::ReadWholeFile(source / "recording.jsonl"), here));
    testsupport::ProgramOptions options;
    testsupport::UseVelmtool(options);
    options.workingDirectory = folder.Path();
    options.script = testsupport::ReadWholeFile(source / "script.txt");
    // Drive E replays the copy in the run's folder.
    options.drives = "E=replay:" + (folder.Path() / "recording.jsonl").string();
    return testsupport::RunProgram(options);
}

TEST(ReplayCorpus, EveryRecordingReplaysAsItWasRecorded) {
    std::vector<fs::path> cases;
    for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
        cases.push_back(entry.path());
    }
    // directory_iterator gives no fixed order, so the cases are sorted to run the same way every
    // time.
    std::sort(cases.begin(), cases.end());
    // An empty corpus would let the test pass with nothing replayed.
    ASSERT_FALSE(cases.empty());
    for (const fs::path& source : cases) {
        const std::string name = source.filename().string();
        SCOPED_TRACE(name);
        testsupport::TempFolder folder("corpus_" + name);
        const testsupport::ProgramRun run =
            Replay(folder, name, testsupport::ReadWholeFile(source / "firmware"));

        EXPECT_EQ(run.exitStatus, 0) << run.Ending();
        // "replay of" appears on standard error only when a replay left its recording, as the
        // divergence test's prefix shows.
        EXPECT_EQ(run.standardError.find("replay of"), std::string::npos) << run.standardError;
        // The expected transcript is parsed as JSON too, after its FOLDER is replaced with this
        // run's folder.
        EXPECT_EQ(run.transcript,
                  JsonLines(InFolder(testsupport::ReadWholeFile(source / "transcript.jsonl"),
                                     folder.Path().string())));
    }
}

// A run that leaves its recording says where, once, and ends as a failed or refused update.
TEST(ReplayCorpus, ADivergenceNamesTheRecordingsLine) {
    struct Case {
        const char* name;
        const char* recording;
        const char* firmware;
        const char* told;  // what follows the line number
    } cases[] = {
        {"a file of another firmware version: its first piece differs", "plain-update",
         "--version 1.31\n",
         "the recording holds 'cmd cdb 3b07f0000000008000000000 out 32768 sha256 "},
        {"another firmware file of the same version: its first piece differs", "plain-update",
         "--version 1.30 --secondary ULMOR\n",
         "the recording holds 'cmd cdb 3b07f0000000008000000000 out 32768 sha256 "},
        {"another drive's recording: its edition refuses the file", "kernel-update-from-1.28",
         "--version 1.30\n", "the recording holds '"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        testsupport::TempFolder folder("divergence");
        const testsupport::ProgramRun run = Replay(folder, row.recording, row.firmware);
        // A divergence still ends the program normally, and it is reported only on standard error.
        EXPECT_EQ(run.exitStatus, 0) << run.Ending();
        const std::string prefix = "velmtool: replay of " +
                                   (folder.Path() / "recording.jsonl").string() +
                                   " stopped at line ";
        const std::size_t at = run.standardError.find(prefix);
        ASSERT_NE(at, std::string::npos) << run.standardError;
        // A second search from just past the first match must find nothing.
        EXPECT_EQ(run.standardError.find(prefix, at + 1), std::string::npos) << "told once";
        const std::string told = run.standardError.substr(at + prefix.size());
        // After the line number come ": " and the text. The first two cases name the recorded
        // WRITE BUFFER piece whose content differs; the third checks only that a recorded line is
        // quoted.
        EXPECT_NE(told.find(std::string(": ") + row.told), std::string::npos) << told;
    }
}

}  // namespace
