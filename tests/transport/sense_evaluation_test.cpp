/*
 * Tests the sense helpers on hand-built fixed-format sense bytes. ClassifySense maps the sense key
 * byte, ASC and ASCQ to a class. FormatSenseCode renders them as "kk-aa-qq". EvaluateCommandResult
 * turns the call's success, the SCSI status and the sense length into a result, a class, and flags
 * saying whether sense was read. The tables trace each case through these functions, and a
 * separate test checks that a good command reads no sense after a failure.
 */
#include "transport/sense_evaluation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

// Fixed-format sense bytes with bytes 2, 12 and 13 set.
void SetSense(platform::UCHAR* sense, platform::UCHAR keyByte, platform::UCHAR asc,
              platform::UCHAR ascq) {
    // Clears all 32 bytes and sets 0x70, the fixed-format response code for a current error.
    std::memset(sense, 0, 32);
    sense[0] = 0x70;
    sense[2] = keyByte;
    sense[12] = asc;
    sense[13] = ascq;
}

struct ClassifyCase {
    const char* name;
    platform::UCHAR keyByte, asc, ascq;
    int expectedClass;
    const char* expectedText;
};

void PrintTo(const ClassifyCase& c, std::ostream* os) {
    *os << c.name;
}

// Only the exact triples 02-04-01, 02-04-02, 02-3a-00 and 04-08-01 get named classes, and 00-00-00
// is NONE; everything else is OTHER. The text keeps only the low four bits of byte 2, so 0x22
// prints as 02 and 0xFF as 0f. The class looks at the whole byte, so 0x22-3a-00 is OTHER despite
// its 02-3a-00 text.
const ClassifyCase CLASSIFY_CASES[] = {
    {"no_sense", 0x00, 0x00, 0x00, SENSE_CLASS_NONE, "00-00-00"},
    {"key0_other_ascq", 0x00, 0x00, 0x01, SENSE_CLASS_OTHER, "00-00-01"},
    {"becoming_ready", 0x02, 0x04, 0x01, SENSE_CLASS_BECOMING_READY, "02-04-01"},
    {"init_required", 0x02, 0x04, 0x02, SENSE_CLASS_INIT_REQUIRED, "02-04-02"},
    {"no_medium", 0x02, 0x3A, 0x00, SENSE_CLASS_NO_MEDIUM, "02-3a-00"},
    {"no_medium_wrong_ascq", 0x02, 0x3A, 0x01, SENSE_CLASS_OTHER, "02-3a-01"},
    {"not_ready_other", 0x02, 0x04, 0x03, SENSE_CLASS_OTHER, "02-04-03"},
    {"comm_timeout", 0x04, 0x08, 0x01, SENSE_CLASS_COMM_TIMEOUT, "04-08-01"},
    {"self_config_failed_is_other", 0x04, 0x4C, 0x00, SENSE_CLASS_OTHER, "04-4c-00"},
    {"hardware_other", 0x04, 0x08, 0x00, SENSE_CLASS_OTHER, "04-08-00"},
    {"medium_changed_is_other", 0x06, 0x28, 0x00, SENSE_CLASS_OTHER, "06-28-00"},
    {"reset_is_other", 0x06, 0x29, 0x00, SENSE_CLASS_OTHER, "06-29-00"},
    {"unit_attention_other", 0x06, 0x2A, 0x01, SENSE_CLASS_OTHER, "06-2a-01"},
    {"illegal_request", 0x05, 0x20, 0x00, SENSE_CLASS_OTHER, "05-20-00"},
    {"illegal_request_blank", 0x05, 0x00, 0x00, SENSE_CLASS_OTHER, "05-00-00"},
    {"medium_error_matching_numbers", 0x03, 0x3A, 0x00, SENSE_CLASS_OTHER, "03-3a-00"},
    {"ili_flag_with_no_medium", 0x22, 0x3A, 0x00, SENSE_CLASS_OTHER, "02-3a-00"},
    {"filemark_flag_with_reset", 0x86, 0x29, 0x00, SENSE_CLASS_OTHER, "06-29-00"},
    {"all_bits", 0xFF, 0xFF, 0xFF, SENSE_CLASS_OTHER, "0f-ff-ff"},
};

class ClassifySenseTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifySenseTest, ClassAndText) {
    const ClassifyCase& c = GetParam();
    platform::UCHAR sense[32];
    SetSense(sense, c.keyByte, c.asc, c.ascq);
    EXPECT_EQ(ClassifySense(sense), c.expectedClass);
    EXPECT_EQ(FormatSenseCode(sense), c.expectedText);
}

INSTANTIATE_TEST_SUITE_P(Table, ClassifySenseTest, ::testing::ValuesIn(CLASSIFY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Each row gives the inputs (call success, SCSI status, sense length, sense triple) and the
// expected result, class, text and status.
struct EvaluateCase {
    const char* name;
    platform::BOOL success;
    platform::UCHAR status;
    platform::UCHAR senseLength;
    platform::UCHAR keyByte, asc, ascq;
    int expectedResult;
    int expectedClass;
    const char* expectedText;  // "stale" when the earlier text must survive: no sense was read
    platform::UCHAR expectedStatusAfter;
    bool expectedWithoutSense = false;  // the sense text is an earlier command's
};

void PrintTo(const EvaluateCase& c, std::ostream* os) {
    *os << c.name;
}

// Status 0 after a successful call is GOOD and reads no sense, whatever the sense length. Any
// other status gives a check condition, classified from the sense buffer even at length 0 (the
// 0x08 row). A failed call with status 0 but sense bytes is FAILED_WITH_SENSE. One that brings
// neither status nor sense is reported as a check condition with status set to 2, reads no sense,
// and sets callFailedWithoutSense.
const EvaluateCase EVALUATE_CASES[] = {
    {"good", 1, 0, 0, 0, 0, 0, CMD_RESULT_GOOD, SENSE_CLASS_NONE, "stale", 0},
    {"good_ignores_leftover_sense", 1, 0, 18, 2, 0x3A, 0, CMD_RESULT_GOOD, SENSE_CLASS_NONE,
     "stale", 0},
    {"check_condition_with_sense", 1, 2, 18, 2, 0x3A, 0, CMD_RESULT_CHECK_CONDITION,
     SENSE_CLASS_NO_MEDIUM, "02-3a-00", 2},
    {"check_condition_without_sense", 1, 2, 0, 0, 0, 0, CMD_RESULT_CHECK_CONDITION,
     SENSE_CLASS_NONE, "00-00-00", 2},
    {"other_status_classified_whatever_length", 1, 0x08, 0, 4, 0x08, 1, CMD_RESULT_CHECK_CONDITION,
     SENSE_CLASS_COMM_TIMEOUT, "04-08-01", 0x08},
    {"failed_call_with_status", 0, 2, 18, 6, 0x29, 0, CMD_RESULT_CHECK_CONDITION, SENSE_CLASS_OTHER,
     "06-29-00", 2},
    {"failed_call_sense_only", 0, 0, 18, 4, 0x4C, 0, CMD_RESULT_FAILED_WITH_SENSE,
     SENSE_CLASS_OTHER, "04-4c-00", 0},
    {"failed_call_zero_sense_bytes", 0, 0, 18, 0, 0, 0, CMD_RESULT_FAILED_WITH_SENSE,
     SENSE_CLASS_NONE, "00-00-00", 0},
    {"failed_call_nothing", 0, 0, 0, 2, 0x3A, 0, CMD_RESULT_CHECK_CONDITION, SENSE_CLASS_NONE,
     "stale", 2, true},
};

class EvaluateCommandResultTest : public ::testing::TestWithParam<EvaluateCase> {};

TEST_P(EvaluateCommandResultTest, ResultClassTextAndStatus) {
    const EvaluateCase& c = GetParam();
    PassThroughBlock block;
    std::memset(&block, 0, sizeof block);
    SetSense(block.SenseBuffer, c.keyByte, c.asc, c.ascq);
    block.Spt.ScsiStatus = c.status;
    block.Spt.SenseInfoLength = c.senseLength;

    const CommandEvaluation evaluation = EvaluateCommandResult(c.success, block);

    EXPECT_EQ(evaluation.result, c.expectedResult);
    EXPECT_EQ(evaluation.senseClass, c.expectedClass);
    // The text is formatted only when the evaluation read sense; otherwise the earlier text would
    // stand, shown here as "stale".
    const std::string text = evaluation.senseRead ? FormatSenseCode(block.SenseBuffer) : "stale";
    EXPECT_EQ(text, c.expectedText);
    // Evaluation can rewrite the block's status: in the failed_call_nothing row, 0 becomes 2.
    EXPECT_EQ(block.Spt.ScsiStatus, c.expectedStatusAfter);
    EXPECT_EQ(evaluation.callFailedWithoutSense, c.expectedWithoutSense);
}

INSTANTIATE_TEST_SUITE_P(Table, EvaluateCommandResultTest, ::testing::ValuesIn(EVALUATE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A good command reads no sense: the text of the failure before it stays (ScsiDrive keeps it).
TEST(EvaluateCommandResult, GoodAfterFailureReadsNoSense) {
    PassThroughBlock block;
    std::memset(&block, 0, sizeof block);
    SetSense(block.SenseBuffer, 0x02, 0x3A, 0x00);
    block.Spt.ScsiStatus = 2;
    block.Spt.SenseInfoLength = 18;
    const CommandEvaluation failed = EvaluateCommandResult(1, block);
    ASSERT_EQ(failed.senseClass, SENSE_CLASS_NO_MEDIUM);
    ASSERT_TRUE(failed.senseRead);

    // A zeroed block, as a fresh command starts with, status 0.
    std::memset(&block, 0, sizeof block);
    const CommandEvaluation good = EvaluateCommandResult(1, block);

    EXPECT_EQ(good.result, CMD_RESULT_GOOD);
    EXPECT_EQ(good.senseClass, SENSE_CLASS_NONE);
    EXPECT_FALSE(good.senseRead);
    EXPECT_FALSE(good.callFailedWithoutSense);
}

}  // namespace
