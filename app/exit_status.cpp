/*
 * Maps engine outcomes and reasons to the command line's result words and exit statuses, and
 * merges several drives' statuses into one. MostSevereStatus ranks each status by its position in
 * kSeverity and keeps the best-ranked one. WordsFor and ReasonWord are plain lookups that the
 * report uses.
 */
#include "app/exit_status.h"

#include <algorithm>
#include <array>

namespace {

// Position is severity: EXIT_USAGE at index 0 is the most severe and EXIT_CURRENT at index 7 the
// least.
constexpr std::array kSeverity = {EXIT_USAGE,    EXIT_FAILED, EXIT_UNEXPECTED_REVISION,
                                  EXIT_NO_DRIVE, EXIT_BUSY,   EXIT_REFUSED,
                                  EXIT_DONE,     EXIT_CURRENT};

// A status missing from the table, such as EXIT_DONE_RESTART, gets rank 8 (the table's size), so
// every listed status outranks it.
std::size_t Rank(int status) {
    return static_cast<std::size_t>(std::find(kSeverity.begin(), kSeverity.end(), status) -
                                    kSeverity.begin());
}

}  // namespace

int MostSevereStatus(std::span<const int> statuses) {
    if (statuses.empty()) {
        // A run over no drives had nothing to report on.
        return EXIT_NO_DRIVE;
    }
    // Example: statuses {0, 4, 3} rank {6, 5, 7}, so the result is 4 (EXIT_REFUSED). On equal
    // ranks min_element keeps the first, and equal ranks only occur for equal statuses or unlisted
    // ones.
    return *std::min_element(statuses.begin(), statuses.end(),
                             [](int a, int b) { return Rank(a) < Rank(b); });
}

ResultWords WordsFor(UpdateResult result) {
    switch (result) {
        case UpdateResult::Updated:
            return {"updated", EXIT_DONE};
        case UpdateResult::WouldUpdate:
            return {"would-update", EXIT_DONE};
        case UpdateResult::Current:
            return {"current", EXIT_CURRENT};
        case UpdateResult::Failed:
            return {"failed", EXIT_FAILED};
        case UpdateResult::UnexpectedRevision:
            return {"unexpected-revision", EXIT_UNEXPECTED_REVISION};
        case UpdateResult::NoDrive:
            return {"no-drive", EXIT_NO_DRIVE};
        case UpdateResult::Busy:
            return {"busy", EXIT_BUSY};
        // Refused and NotRun fall through to the shared answer after the switch, and so does any
        // value outside the listed cases.
        case UpdateResult::Refused:
        case UpdateResult::NotRun:
            break;
    }
    return {"refused", EXIT_REFUSED};
}

const char* ReasonWord(UpdateReason reason) {
    switch (reason) {
        case UpdateReason::None:
            return "none";
        case UpdateReason::Disc:
            return "disc";
        case UpdateReason::Downgrade:
            return "downgrade";
        case UpdateReason::Hardware:
            return "hardware";
        case UpdateReason::Edition:
            return "edition";
        case UpdateReason::FileMissing:
            return "file-missing";
        case UpdateReason::FileShort:
            return "file-short";
        case UpdateReason::FileKind:
            return "file-kind";
        case UpdateReason::FileUnreadable:
            return "file-unreadable";
        case UpdateReason::Transfer:
            return "transfer";
        case UpdateReason::NoResponse:
            return "no-response";
        case UpdateReason::KernelMode:
            return "kernel-mode";
        case UpdateReason::Unchanged:
            return "unchanged";
        case UpdateReason::OtherRevision:
            return "other-revision";
        case UpdateReason::DriveError:
            return "drive-error";
        case UpdateReason::OpenFailed:
            return "open-failed";
        case UpdateReason::Busy:
            return "busy";
        case UpdateReason::AdapterLimits:
            return "adapter-limits";
        case UpdateReason::Checksum:
            return "checksum";
        case UpdateReason::Battery:
            return "battery";
    }
    // A value outside the enumerators reads as "none".
    return "none";
}
