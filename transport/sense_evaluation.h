#pragma once
// Turns the outcome of a pass-through call into a result code, a sense class and a sense text.

#include <string>

#include "transport/pass_through.h"

constexpr int CMD_RESULT_GOOD = 0;
constexpr int CMD_RESULT_CHECK_CONDITION = 2;
constexpr int CMD_RESULT_FAILED_WITH_SENSE = 3;

constexpr int SENSE_CLASS_NONE = 0;
constexpr int SENSE_CLASS_OTHER = 1;
constexpr int SENSE_CLASS_NO_MEDIUM = 3;
constexpr int SENSE_CLASS_BECOMING_READY = 5;
constexpr int SENSE_CLASS_COMM_TIMEOUT = 6;
constexpr int SENSE_CLASS_RESET = 7;
constexpr int SENSE_CLASS_MEDIUM_CHANGED = 8;
constexpr int SENSE_CLASS_INIT_REQUIRED = 9;
constexpr int SENSE_CLASS_SELF_CONFIG_FAILED = 10;

extern int g_nCmdResult;
extern int g_nSenseClass;
extern std::string g_strSenseCode;
// Set when the last command's call failed with neither status nor sense: g_strSenseCode then
// still holds an earlier command's text and says nothing about this one.
extern bool g_bCallFailedWithoutSense;

void EvaluateCommandResult(platform::BOOL success, PassThroughBlock& block);
int ClassifySense();
void FormatSenseCode();
