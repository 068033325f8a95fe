/*
 * Keeps one global outcome per run: ResetUpdateOutcome clears it, and each decision stores a
 * result, a reason and a log mark.
 */
#include "update/update_outcome.h"

#include "ui/progress_log.h"

UpdateOutcome g_UpdateOutcome;
bool g_bCheckOnly = false;

void ResetUpdateOutcome() {
    g_UpdateOutcome = UpdateOutcome{};
}

void DecideStop(UpdateReason reason) {
    // A stop counts as Refused until writingBegan is set, and as Failed after it.
    DecideOutcome(g_UpdateOutcome.writingBegan ? UpdateResult::Failed : UpdateResult::Refused,
                  reason);
}

void DecideOutcome(UpdateResult result, UpdateReason reason) {
    g_UpdateOutcome.result = result;
    g_UpdateOutcome.reason = reason;
    g_UpdateOutcome.logMark = g_strLog.size();
}
