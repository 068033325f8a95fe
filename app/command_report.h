#pragma once
// What a subcommand found, per drive and for the run, and how it is written: one JSON object for
// programs (its schema: doc/velmtool-report.schema.json), a few lines for a person.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FileReport {
    std::string path;
    std::string version;
    std::string kernelFile;    // empty: no kernel part
    std::string sha256;        // the file's SHA-256 in hex; empty: the file was not read whole
    std::string kernelSha256;  // the kernel file's likewise
};

struct DriveReport {
    char letter = 0;  // 0: the run named no drive it could find
    std::string path;
    std::string vendor;
    std::string product;
    std::string edition;  // empty: not read
    std::string revisionBefore;
    std::string revisionAfter;  // empty: not read back
    std::optional<FileReport> file;
    int status = 0;
    std::string result;  // a result word: updated, would-update, current, refused, ...
    std::string reason;  // a reason word: disc, downgrade, ..., none
    std::string message;
    int pieces = 0;
    bool kernelUpdate = false;
    std::vector<std::string> log;
    // The system's error of the last call on the drive that the system refused (its open, or the
    // search for it after its restart) and the system's words for it; 0: none.
    std::uint32_t systemError = 0;
    std::string systemErrorText;
};

struct RunReport {
    std::string command;  // list, check or update
    int status = 0;
    std::string result;
    std::string reason;
    std::string message;
    std::uint64_t durationMs = 0;
    // A request to end the program (a signal, or a console event on Windows) that came while the
    // drive was being written: its name, and a line saying that the update ran to its end first.
    std::optional<std::string> stopRequest;
    std::string stopNotice;
    std::optional<std::string> trace;
    std::vector<std::string> warnings;  // what did not stop the run but should be known: battery
    std::vector<DriveReport> drives;
};

// Sets the run's status, result, reason and message from its drives: the most severe drive's, or
// for a list that found a drive, the first listed one's. A run without drives keeps what it holds.
void SummarizeRun(RunReport& run);

// The report as one line of JSON (no line break).
std::string ReportJson(const RunReport& run);

// The report for a person: one line per drive, then the run's message when no drive says it.
std::string ReportText(const RunReport& run);

// The log's text as lines, without the breaks ("\r\n", "\n\r", "\r" or "\n") and empty lines.
std::vector<std::string> LogLines(const std::string& text);
