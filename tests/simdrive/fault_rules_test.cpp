/*
 * Runs table-driven checks of a simulated drive's fault rules: each row splices a JSON "faults"
 * list into a profile, runs its steps in order on one Harness and compares every step's Outcome
 * text with the row's expected list. The steps are shared lambdas over Harness calls, so one row
 * can mix buffer writes at different offsets and buffers with plain commands to show which ones a
 * rule matches. The separate tests cover what a fault leaves behind: a short data answer, a
 * pending unit attention, a silent drive during a mode switch, and a piece that was not staged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim_harness.h"

namespace {

using simtest::Harness;

using Step = std::function<simtest::Result(Harness&)>;

// Writes 0x8000 bytes of 0x11 to buffer in mode 7 at offset, the same size of piece that
// WriteImage sends.
simtest::Result Piece(Harness& h, std::uint8_t buffer, std::uint32_t offset) {
    return h.WriteBuffer(buffer, 7, offset, std::vector<std::uint8_t>(0x8000, 0x11));
}

// Buffer 0xF0 is 240 and offset 0x8000 is 32768 in the JSON rules, so kPieceAt32K matches the
// first row's rule while kPieceAt0 and kKernelPieceAt32K (buffer 0xFE) do not.
const Step kPieceAt32K = [](Harness& h) { return Piece(h, 0xF0, 0x8000); };
const Step kPieceAt0 = [](Harness& h) { return Piece(h, 0xF0, 0); };
const Step kKernelPieceAt32K = [](Harness& h) { return Piece(h, 0xFE, 0x8000); };
// Reads 48 bytes of buffer 0xF1 (241 in the JSON) in mode 2.
const Step kInfo = [](Harness& h) { return h.ReadBuffer(0xF1, 2, 0, 48); };
const Step kTur = [](Harness& h) { return h.TestUnitReady(); };
const Step kInquiry = [](Harness& h) { return h.Inquiry(); };

// One table row: the steps run in order on a single drive, and outcomes holds the expected Outcome
// text of each step at the same index.
struct FaultCase {
    const char* name;
    std::string faults;  // the profile's "faults" list
    std::vector<Step> steps;
    std::vector<std::string> outcomes;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

// In the first row the rule counts only pieces to buffer 240 at 32768, which are steps 1, 3, 5 and
// 6: step 1 passes (skip 1), steps 3 and 5 fail, and step 6 passes because count 2 is used up. In
// the row about buffer fields, the 02/3a/00 of test unit ready is the drive's own answer and not
// the rule's 05/26/00.
const FaultCase kFaultCases[] = {
    {"SkipThenCountMatchingCommands",
     R"([{"cmd":"write_buffer","buffer":240,"offset":32768,"skip":1,"count":2,"fail":"04/08/01"}])",
     {kPieceAt32K, kPieceAt0, kPieceAt32K, kKernelPieceAt32K, kPieceAt32K, kPieceAt32K},
     {"good", "good", "check 04/08/01", "good", "check 04/08/01", "good"}},
    {"CountDefaultsToEveryMatch",
     R"([{"cmd":"test_unit_ready","fail":"04/4c/00"}])",
     {kTur, kTur, kTur, kInquiry},
     {"check 04/4c/00", "check 04/4c/00", "check 04/4c/00", "good"}},
    {"StatusWithoutSense",
     R"([{"cmd":"inquiry","count":1,"fail":"status"}])",
     {kInquiry, kInquiry},
     {"check, no sense", "good"}},
    {"CallItselfFails",
     R"([{"cmd":"read_buffer","buffer":241,"fail":"ioctl"}])",
     {kInfo, [](Harness& h) { return h.ReadBuffer(0xB0, 2, 0xFFF8, 16); }},
     {"no answer", "good"}},
    {"SenseByteTwoIsTakenWhole",
     R"([{"cmd":"any","fail":"22/3A/00"}])",
     {kTur},
     {"check 22/3a/00"}},
    {"BufferFieldsNarrowAnyToBufferCommands",
     R"([{"cmd":"any","mode":7,"fail":"05/26/00"}])",
     {kTur, kInquiry, kInfo, kPieceAt0},
     {"check 02/3a/00", "good", "good", "check 05/26/00"}},
    {"EveryRuleCountsOnItsOwnAndTheFirstActs",
     R"([{"cmd":"write_buffer","skip":1,"fail":"04/08/01"},
         {"cmd":"any","mode":7,"count":2,"fail":"status"}])",
     {kPieceAt0, kPieceAt0, kPieceAt0},
     {"check, no sense", "check 04/08/01", "check 04/08/01"}},
    {"CountZeroNeverActs",
     R"([{"cmd":"any","count":0,"fail":"ioctl"}])",
     {kTur},
     {"check 02/3a/00"}},
};

class FaultRules : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultRules, FailTheCommandsTheyMatch) {
    const FaultCase& c = GetParam();
    // unit_attention false keeps the drive's first answer from being a unit attention (see
    // FailedCommandLeavesTheUnitAttentionPending), so each row sees only the effects of its rules.
    Harness h(R"({"unit_attention":false,"faults":)" + c.faults + "}");
    std::vector<std::string> outcomes;
    for (const Step& step : c.steps) {
        outcomes.push_back(step(h).Outcome());
    }
    EXPECT_EQ(outcomes, c.outcomes);
}

// Names each instance after its row, for example
// Table/FaultRules.FailTheCommandsTheyMatch/StatusWithoutSense.
INSTANTIATE_TEST_SUITE_P(Table, FaultRules, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FaultRules, ShortAnswerLeavesTheRestOfTheHostsBuffer) {
    Harness h(R"({"unit_attention":false,"faults":[{"cmd":"read_buffer","fail":{"short":40}}]})");
    const auto result = h.ReadBuffer(0xF1, 2, 0, 48);
    EXPECT_EQ(result.Outcome(), "good");
    // The short fault stops the answer at 40 of the 48 bytes asked for, so bytes 16 to 39 hold the
    // drive's data and bytes 40 to 47 still hold the FILL value 0xEE.
    EXPECT_EQ(result.answer.transferred, 40u);
    EXPECT_EQ(simtest::HexText(result.data.data() + 16, 32),
              simtest::HexText("MRX270HWHalvern         ") + "eeeeeeeeeeeeeeee");
}

// Without unit_attention false the drive starts with a unit attention; the ioctl failure gets no
// answer and leaves it pending, so the second test unit ready reports 06/29/00.
TEST(FaultRules, FailedCommandLeavesTheUnitAttentionPending) {
    Harness h(R"({"faults":[{"cmd":"test_unit_ready","count":1,"fail":"ioctl"}]})");
    EXPECT_EQ(h.TestUnitReady().Outcome(), "no answer");
    EXPECT_EQ(h.TestUnitReady().Outcome(), "check 06/29/00");
}

// With switch_ms 1000 the drive gives no answer for 1000 clock units after ModeSwitch; that
// unanswered inquiry does not use up the rule's count of 1, so the rule fails the first answered
// inquiry instead.
TEST(FaultRules, SilentDriveIsNotCountedByTheRules) {
    Harness h(R"({"unit_attention":false,"switch_ms":1000,
                  "faults":[{"cmd":"inquiry","count":1,"fail":"02/04/01"}]})");
    h.ModeSwitch();
    EXPECT_EQ(h.Inquiry().Outcome(), "no answer");
    h.now += 1000;
    EXPECT_EQ(h.Inquiry().Outcome(), "check 02/04/01");
    EXPECT_EQ(h.Inquiry().Outcome(), "good");
}

TEST(FaultRules, FailedPieceIsNotStaged) {
    Harness h(R"({"unit_attention":false,
                  "faults":[{"cmd":"write_buffer","buffer":240,"offset":0,"count":1,
                             "fail":"04/08/01"}]})");
    EXPECT_EQ(kPieceAt0(h).Outcome(), "check 04/08/01");
    // Nothing staged: the mode switch opens a download instead of committing.
    h.ModeSwitch();
    EXPECT_FALSE(h.drive->KernelMode());
    EXPECT_STREQ(h.drive->Log().Records().back().note, "download opened");
}

}  // namespace
