#pragma once
// Runs the built velmtool as a person would in a terminal: in a folder of its own, with a script
// of actions, a transcript, drives on letters, and a chosen locale. Also readers for transcripts.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"

namespace testsupport {

// A simulated drive's profile written into folder; returns the VELM_DRIVES target "sim:PATH".
std::string WriteSimProfile(const TempFolder& folder, const std::string& name,
                            const nlohmann::json& profile);

struct ProgramOptions {
    std::string program;                     // path of the executable
    std::filesystem::path workingDirectory;  // its current directory
    std::string script;                      // the person's actions (VELM_SCRIPT)
    std::string drives;                      // VELM_DRIVES; empty: no drive at all
    std::vector<std::string> arguments;      // command-line arguments after the program's name
    // Further variables, set after the defaults (VELM_UI=headless, VELM_CLOCK=virtual and no
    // locale variable); an empty value removes the variable.
    std::vector<std::pair<std::string, std::string>> environment;
    // Called with the child's process id once it runs, before the run is waited for (to send it a
    // signal, for instance); none: nothing.
    std::function<void(int processId)> whileRunning;
    // Standard output goes to a pipe whose reader has already gone, instead of a file.
    bool outputReaderGone = false;
};

struct ProgramRun {
    int exitStatus = -1;   // the exit code; -1 when the program did not exit by itself
    int endingSignal = 0;  // the signal that ended the program; 0 when it exited
    std::string standardOutput;
    std::string standardError;
    std::vector<nlohmann::json> transcript;  // one object per line of VELM_TRANSCRIPT

    // How the run ended and what it wrote on standard error, for a failure message.
    std::string Ending() const;
};

// Runs the program to its end with standard input empty (Linux only: support/posix/). The
// script, transcript and output files live in workingDirectory. A run that does not end within a
// few minutes is killed.
ProgramRun RunProgram(const ProgramOptions& options);

// Transcript events as short lines for comparisons: "dialog 102", "text 1005 <text>",
// "enable 1003 off", "list insert 0 <text>", "list select 0", "range 0 100", "progress 22",
// "box <caption>|<text>|<style>|<answer>", "menu 16 <text>", "filedialog <path or (cancelled)>",
// "end 102 2".
std::vector<std::string> TranscriptLines(const std::vector<nlohmann::json>& transcript);

// The main dialog's first transcript lines, up to the log, in English, with one drive on D: (an
// MRX-270 at revision 1.20) and firmware the folder's one firmware file (revision 1.28).
std::vector<std::string> MainDialogOpening(const std::filesystem::path& firmware);

// The index of the first line at or after from that starts with prefix; lines.size() when none.
std::size_t FindLine(const std::vector<std::string>& lines, const std::string& prefix,
                     std::size_t from = 0);

}  // namespace testsupport

#ifdef VELM_BINARY_DIR
namespace testsupport {
// The velmtool of this build.
inline std::string VelmtoolPath() {
    return std::string(VELM_BINARY_DIR) + "/velmtool";
}

// Makes options run the velmtool these tests drive: this build's, or the one VELM_TEST_VELMTOOL
// names (the Windows build), started under the emulator VELM_TEST_EMULATOR names (Wine).
inline void UseVelmtool(ProgramOptions& options) {
    const char* named = std::getenv("VELM_TEST_VELMTOOL");
    const char* emulator = std::getenv("VELM_TEST_EMULATOR");
    options.program = named != nullptr && named[0] != '\0' ? named : VelmtoolPath();
    if (emulator != nullptr && emulator[0] != '\0') {
        options.arguments.insert(options.arguments.begin(), options.program);
        options.program = emulator;
    }
}
}  // namespace testsupport
#endif
