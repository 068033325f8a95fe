/*
 * Turns the per-drive outcomes of a run into its summary, its JSON report and its text for a
 * person. SummarizeRun fills the run's status, result, reason and message from the drives, and
 * ReportJson writes those fields as they stand. ReportText builds its lines from each drive's own
 * fields, plus the run's message when no drive was reported and the stop notice when there is one.
 * LogLines splits a log's text into its non-empty lines.
 */
#include "app/command_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/exit_status.h"
#include "app/program_version.h"

namespace {

using Json = nlohmann::ordered_json;

// Empty text becomes JSON null, so a report tells an unknown value from an empty string.
Json OrNull(const std::string& text) {
    return text.empty() ? Json(nullptr) : Json(text);
}

Json DriveJson(const DriveReport& drive) {
    // ordered_json keeps insertion order, so the keys appear in the order written here. A missing
    // letter is null rather than a zero character.
    Json identity = {
        {"letter", drive.letter != 0 ? Json(std::string(1, drive.letter)) : Json(nullptr)},
        {"path", OrNull(drive.path)},
        {"vendor", OrNull(drive.vendor)},
        {"product", OrNull(drive.product)},
        {"edition", OrNull(drive.edition)},
    };
    // Stays null when the drive has no firmware file to report.
    Json file = nullptr;
    if (drive.file) {
        file = {{"path", drive.file->path},
                {"version", OrNull(drive.file->version)},
                {"kernel_file", OrNull(drive.file->kernelFile)},
                {"sha256", OrNull(drive.file->sha256)},
                {"kernel_sha256", OrNull(drive.file->kernelSha256)}};
    }
    return {
        {"drive", identity},
        {"revision_before", OrNull(drive.revisionBefore)},
        {"revision_after", OrNull(drive.revisionAfter)},
        {"file", file},
        {"status", drive.status},
        {"result", drive.result},
        {"reason", drive.reason},
        {"message", drive.message},
        {"pieces", drive.pieces},
        {"kernel_update", drive.kernelUpdate},
        {"log", drive.log},
        {"system_error", drive.systemError == 0
                             ? Json(nullptr)
                             : Json{{"code", drive.systemError}, {"text", drive.systemErrorText}}},
    };
}

// "E: HALVERN DVD-RW  MRX-270 1.20, edition Halvern (/dev/sr0)", with what is known of it.
std::string DriveName(const DriveReport& drive) {
    // Without a letter the name begins with the program's name. A drive known only as Q gives
    // 'Q:', and each further part that is known adds a space and that part.
    std::string name = drive.letter != 0 ? std::string(1, drive.letter) + ":" : "velmtool";
    for (const std::string* part : {&drive.vendor, &drive.product, &drive.revisionBefore}) {
        if (!part->empty()) {
            name += " " + *part;
        }
    }
    if (!drive.edition.empty()) {
        name += ", edition " + drive.edition;
    }
    if (!drive.path.empty()) {
        name += " (" + drive.path + ")";
    }
    return name;
}

}  // namespace

// With no drives, the run's fields stay as the caller set them. Otherwise one listed drive makes
// the run done; if no drive was listed, the most severe status wins. The first drive with the
// chosen status supplies the result, reason and message.
void SummarizeRun(RunReport& run) {
    if (run.drives.empty()) {
        return;
    }
    std::vector<int> statuses;
    for (const DriveReport& drive : run.drives) {
        statuses.push_back(drive.status);
    }
    // A list that found a drive has done its work, whatever it could not read.
    const bool listed =
        std::any_of(run.drives.begin(), run.drives.end(),
                    [](const DriveReport& drive) { return drive.result == "listed"; });
    const int status = listed ? EXIT_DONE : MostSevereStatus(statuses);
    const auto worst =
        std::find_if(run.drives.begin(), run.drives.end(),
                     [&](const DriveReport& drive) { return drive.status == status; });
    run.status = status;
    run.result = worst->result;
    run.reason = worst->reason;
    run.message = worst->message;
}

std::string ReportJson(const RunReport& run) {
    // Each drive's entry comes from DriveJson, in the order the drives were reported.
    Json drives = Json::array();
    for (const DriveReport& drive : run.drives) {
        drives.push_back(DriveJson(drive));
    }
    const Json report = {
        {"program", "velmtool"},
        {"version", VersionText()},
        {"command", run.command},
        {"status", run.status},
        {"result", run.result},
        {"reason", run.reason},
        {"message", run.message},
        {"duration_ms", run.durationMs},
        {"trace", run.trace ? Json(*run.trace) : Json(nullptr)},
        {"warnings", run.warnings},
        {"stop_request", run.stopRequest ? Json(*run.stopRequest) : Json(nullptr)},
        {"drives", drives},
    };
    // Texts from a drive or a file may hold bytes that are not UTF-8: they are replaced, never
    // allowed to end the report.
    return report.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One line per drive. A drive that was only listed gets just its name, and any other gets its
// result, then its reason unless that is 'none', then its message and its system error when one is
// known. For example, a drive known only as Q, refused for battery with no message, gives 'Q:
// refused (battery)'.
std::string ReportText(const RunReport& run) {
    std::string text;
    for (const DriveReport& drive : run.drives) {
        const std::string name = DriveName(drive);
        text += name;
        // A listed drive's message is its name again.
        if (drive.result == "listed") {
            text += "\n";
            continue;
        }
        // A drive known by its letter alone ("Q:") already ends in the colon.
        text += (name.ends_with(':') ? " " : ": ") + drive.result;
        if (drive.reason != "none") {
            text += " (" + drive.reason + ")";
        }
        if (!drive.message.empty()) {
            text += ": " + drive.message;
        }
        if (drive.systemError != 0) {
            text += " [system error " + std::to_string(drive.systemError) + ": " +
                    drive.systemErrorText + "]";
        }
        text += "\n";
    }
    if (run.drives.empty() && !run.message.empty()) {
        text += "velmtool: " + run.message + "\n";
    }
    if (!run.stopNotice.empty()) {
        text += "velmtool: " + run.stopNotice + "\n";
    }
    return text;
}

// Carriage returns and line feeds both end a line, and empty pieces are dropped: 'a\r\n\r\nb'
// gives 'a' and 'b', and text with no final break still yields its last line.
std::vector<std::string> LogLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char byte : text) {
        if (byte == '\r' || byte == '\n') {
            if (!line.empty()) {
                lines.push_back(line);
            }
            line.clear();
        } else {
            line += byte;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}
