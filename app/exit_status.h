#pragma once
// The program's exit statuses: a contract with scripts and deployment tools, never renumbered.

#include <span>

#include "update/update_outcome.h"

constexpr int EXIT_DONE = 0;      // updated and verified; would update; drives listed
constexpr int EXIT_FAILED = 1;    // failed after the writing began: the drive needs care
constexpr int EXIT_USAGE = 2;     // bad argument or setting; update without --yes
constexpr int EXIT_CURRENT = 3;   // nothing to do: the drive holds the file's version
constexpr int EXIT_REFUSED = 4;   // refused before anything was written
constexpr int EXIT_NO_DRIVE = 5;  // no supported drive, or the named one cannot be opened
constexpr int EXIT_UNEXPECTED_REVISION = 6;  // written; the drive reads back another revision
constexpr int EXIT_BUSY = 7;                 // another program is updating the drive
// Windows, update --restart-status: updated and verified, and a restart is recommended, as the
// system's deployment tools read this code. Never on Linux, whose shells would see 194.
constexpr int EXIT_DONE_RESTART = 3010;

// The status of a run over several drives: the most severe of theirs, in the order
// 2, 1, 6, 5, 7, 4, 0, 3 (a check never yields 1 or 6). None: EXIT_NO_DRIVE.
int MostSevereStatus(std::span<const int> statuses);

// What an engine outcome means on the command line: its result word and exit status.
struct ResultWords {
    const char* result;
    int status;
};
ResultWords WordsFor(UpdateResult result);

// The reason's stable lower-case word in the report ("disc", "file-missing", ...).
const char* ReasonWord(UpdateReason reason);
