#pragma once
// What the outcome of a pass-through call means: a result code, a sense class and a sense text.
// Pure functions over the block and its sense bytes; ScsiDrive keeps what they return.

#include <string>

#include "platform/types.h"
#include "transport/pass_through.h"

constexpr int CMD_RESULT_GOOD = 0;
constexpr int CMD_RESULT_CHECK_CONDITION = 2;
constexpr int CMD_RESULT_FAILED_WITH_SENSE = 3;

// The classes the update acts on; any other sense is SENSE_CLASS_OTHER and is reported by its code.
constexpr int SENSE_CLASS_NONE = 0;
constexpr int SENSE_CLASS_OTHER = 1;
constexpr int SENSE_CLASS_NO_MEDIUM = 3;
constexpr int SENSE_CLASS_BECOMING_READY = 5;
constexpr int SENSE_CLASS_COMM_TIMEOUT = 6;
constexpr int SENSE_CLASS_INIT_REQUIRED = 9;

struct CommandEvaluation {
    int result = CMD_RESULT_GOOD;
    int senseClass = SENSE_CLASS_NONE;
    // The sense bytes were classified: the sense text is to be formatted anew from them. Otherwise
    // the earlier command's text stays.
    bool senseRead = false;
    // The call failed with neither status nor sense.
    bool callFailedWithoutSense = false;
};

// Evaluates block as the call that returned success left it. A call that failed without status
// or sense gets status CHECK CONDITION written into block.Spt.ScsiStatus.
CommandEvaluation EvaluateCommandResult(platform::BOOL success, PassThroughBlock& block);
// The class of fixed-format sense bytes (at least 14): key byte 2 as a whole, ASC, ASCQ.
int ClassifySense(const platform::UCHAR* sense);
// "%02x-%02x-%02x" of the sense key, ASC and ASCQ: eight characters, held without allocating.
std::string FormatSenseCode(const platform::UCHAR* sense);
