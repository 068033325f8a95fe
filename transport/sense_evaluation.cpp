/*
 * Turns a finished pass-through call into a result code, a sense class and, when sense was read, a
 * flag to format the sense text anew. EvaluateCommandResult checks SCSI status before the call's
 * own success flag, then the sense length. Only the outcomes that carry sense go through
 * WithSense, which matches the block's sense bytes against the row table.
 */
#include "transport/sense_evaluation.h"

#include <cstdio>

namespace {

constexpr int SENSE_BYTE_KEY = 2;
constexpr int SENSE_BYTE_ASC = 12;
constexpr int SENSE_BYTE_ASCQ = 13;
constexpr platform::UCHAR STATUS_CHECK_CONDITION = 2;

struct SenseRow {
    platform::UCHAR keyByte;
    platform::UCHAR asc;
    platform::UCHAR ascq;
    int senseClass;
};

// Byte 2 is matched as a whole: flag bits above the key make the sense "other".
constexpr SenseRow SENSE_ROWS[] = {
    {0x00, 0x00, 0x00, SENSE_CLASS_NONE},
    {0x02, 0x04, 0x01, SENSE_CLASS_BECOMING_READY},
    {0x02, 0x04, 0x02, SENSE_CLASS_INIT_REQUIRED},
    {0x02, 0x3A, 0x00, SENSE_CLASS_NO_MEDIUM},
    {0x04, 0x08, 0x01, SENSE_CLASS_COMM_TIMEOUT},
};

CommandEvaluation WithSense(int result, const PassThroughBlock& block) {
    CommandEvaluation evaluation;
    evaluation.result = result;
    evaluation.senseClass = ClassifySense(block.SenseBuffer);
    evaluation.senseRead = true;
    return evaluation;
}

}  // namespace

CommandEvaluation EvaluateCommandResult(platform::BOOL success, PassThroughBlock& block) {
    // A nonzero status wins even when the call reported success, so a drive's check condition is
    // never read as good.
    if (block.Spt.ScsiStatus != 0) {
        return WithSense(CMD_RESULT_CHECK_CONDITION, block);
    }
    if (success) {
        return CommandEvaluation{};
    }
    if (block.Spt.SenseInfoLength != 0) {
        return WithSense(CMD_RESULT_FAILED_WITH_SENSE, block);
    }
    // With neither status nor sense, status 2 is written back so the block itself reads as a check
    // condition; no sense is classified.
    block.Spt.ScsiStatus = STATUS_CHECK_CONDITION;
    CommandEvaluation evaluation;
    evaluation.result = CMD_RESULT_CHECK_CONDITION;
    evaluation.callFailedWithoutSense = true;
    return evaluation;
}

int ClassifySense(const platform::UCHAR* sense) {
    for (const SenseRow& row : SENSE_ROWS) {
        if (sense[SENSE_BYTE_KEY] == row.keyByte && sense[SENSE_BYTE_ASC] == row.asc &&
            sense[SENSE_BYTE_ASCQ] == row.ascq) {
            return row.senseClass;
        }
    }
    return SENSE_CLASS_OTHER;
}

std::string FormatSenseCode(const platform::UCHAR* sense) {
    char text[16];
    // Only the key's low four bits are printed: key byte 0x82 with ASC 0x3A and ASCQ 0x00 gives
    // 02-3a-00, though ClassifySense calls it other.
    const int length =
        std::snprintf(text, sizeof text, "%02x-%02x-%02x", sense[SENSE_BYTE_KEY] & 0x0F,
                      sense[SENSE_BYTE_ASC], sense[SENSE_BYTE_ASCQ]);
    // Eight characters stay within the string's own storage: no allocation per command.
    return std::string(text, static_cast<std::size_t>(length));
}
