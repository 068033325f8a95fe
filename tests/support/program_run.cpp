/*
 * Helpers for tests of a program run: a profile file named as a simulated drive, a text telling
 * how a run ended, the transcript lines the main dialog opens with, the transcript turned into one
 * line for each event, and a search of those lines by prefix.
 */
#include "tests/support/program_run.h"

#include <algorithm>

namespace testsupport {

namespace fs = std::filesystem;

// Writes profile as JSON text to name in the folder and returns "sim:" followed by that file's
// path.
std::string WriteSimProfile(const TempFolder& folder, const std::string& name,
                            const nlohmann::json& profile) {
    return "sim:" + folder.Write(name, profile.dump()).string();
}

// A signal takes precedence over the exit status; a negative exitStatus with no signal reads as
// "did not end by itself".
std::string ProgramRun::Ending() const {
    const std::string how = endingSignal != 0 ? "ended by signal " + std::to_string(endingSignal)
                            : exitStatus >= 0 ? "exit status " + std::to_string(exitStatus)
                                              : "did not end by itself";
    std::string ending = how + "; standard error:\n" + standardError;
    // How far the program got: its last lines and its last screen event.
    constexpr std::size_t kLastOutput = 600;
    // Keeps only the last 600 characters of standard output, or all of it when it is shorter.
    ending +=
        "\nstandard output (its end):\n" +
        standardOutput.substr(standardOutput.size() - std::min(standardOutput.size(), kLastOutput));
    ending += "\ntranscript: " + std::to_string(transcript.size()) + " events";
    if (!transcript.empty()) {
        ending += ", the last " + transcript.back().dump();
    }
    return ending;
}

// The transcript lines, in the form TranscriptLines gives, that the main dialog is expected to
// open with; firmware appears in text 1002.
std::vector<std::string> MainDialogOpening(const std::filesystem::path& firmware) {
    return {
        "dialog 102",
        "menu 0 ",
        "menu 16 velmtool version(&A)...",
        "range 0 100",
        "progress 0",
        "list reset",
        "list insert 0 D: HALVERN DVD-RW  MRX-270 1.20",
        "list select 0",
        "text 1008 1.20",
        "text 1002 " + firmware.string(),
        "text 1007 1.28",
    };
}

// Each event becomes its ev name followed by its fields in a fixed order, so
// {"ev":"range","lo":0,"hi":100} gives "range 0 100"; a box joins caption, text, style and answer
// with '|'.
std::vector<std::string> TranscriptLines(const std::vector<nlohmann::json>& transcript) {
    std::vector<std::string> lines;
    const auto number = [](const nlohmann::json& value) {
        // Numbers are read as long and written in decimal.
        return std::to_string(value.get<long>());
    };
    for (const nlohmann::json& event : transcript) {
        const std::string ev = event.value("ev", "");
        std::string line = ev;
        if (ev == "dialog") {
            line += " " + number(event["id"]);
        } else if (ev == "text") {
            line += " " + number(event["id"]) + " " + event.value("text", "");
        } else if (ev == "enable") {
            line += " " + number(event["id"]) + (event.value("on", false) ? " on" : " off");
        } else if (ev == "list") {
            line += " " + event.value("op", "");
            // A list event writes pos and text only when they are present, so "list reset" has
            // neither.
            if (event.contains("pos")) {
                line += " " + number(event["pos"]);
            }
            if (event.contains("text")) {
                line += " " + event.value("text", "");
            }
        } else if (ev == "range") {
            line += " " + number(event["lo"]) + " " + number(event["hi"]);
        } else if (ev == "progress") {
            line += " " + number(event["pos"]);
        } else if (ev == "box") {
            line += " " + event.value("caption", "") + "|" + event.value("text", "") + "|" +
                    number(event["style"]) + "|" + number(event["answer"]);
        } else if (ev == "menu") {
            line += " " + number(event["cmd"]) + " " + event.value("text", "");
        } else if (ev == "filedialog") {
            // A path that is not a string, such as null, is shown as (cancelled).
            line += " " + (event["path"].is_string() ? event["path"].get<std::string>()
                                                     : std::string("(cancelled)"));
        } else if (ev == "end") {
            line += " " + number(event["id"]) + " " + number(event["result"]);
        } else {
            // An event of any other kind is kept as its whole JSON text.
            line = event.dump();
        }
        lines.push_back(line);
    }
    return lines;
}

// Returns the index of the first line at or after from that starts with prefix, or lines.size()
// when none does.
std::size_t FindLine(const std::vector<std::string>& lines, const std::string& prefix,
                     std::size_t from) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].starts_with(prefix)) {
            return i;
        }
    }
    return lines.size();
}

}  // namespace testsupport
