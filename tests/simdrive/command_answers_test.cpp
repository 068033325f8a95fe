/*
 * Table-driven checks that the simulated drive answers each command as the real drive does. Each
 * row builds a Harness from a JSON profile, runs one command through it, and compares the status
 * with its sense, the count of bytes transferred and the first bytes moved. Rows are grouped by
 * operation code: INQUIRY, TEST UNIT READY, READ BUFFER, WRITE BUFFER, then codes the drive does
 * not know. For data coming in, bytes past the transferred count must keep the fill the host put
 * there. A last test follows the unit attention a fresh drive reports across several commands.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim_harness.h"

namespace {

using simtest::Harness;
using simtest::HexText;
using simtest::Result;

// The fifth byte is the additional length, 0x5b = 91 = 96 - 5; with 36 bytes it becomes 0x1f = 31,
// as the row for inquiry_length 36 expects.
const std::string kStandardInquiry = "058002025b000000" + HexText("HALVERN DVD-RW  MRX-270 ");

struct AnswerCase {
    const char* name;
    std::string profile;
    std::function<Result(Harness&)> command;
    std::string outcome;
    std::uint32_t transferred;
    // Only a prefix is compared; an empty one checks nothing about the bytes.
    std::string movedPrefix;  // hex of the first bytes moved
};

// A "{}" profile leaves the power-on unit attention pending, so most rows turn it off; a check
// outcome shows sense key, code and qualifier in hex, as in "check 05/24/00".
const AnswerCase kAnswerCases[] = {
    // INQUIRY
    {"InquiryReportsIdentityAndRevision", R"({"unit_attention":false})",
     [](Harness& h) { return h.Inquiry(); }, "good", 96,
     kStandardInquiry + HexText("1.20") + HexText("20041103            ") + "0000"},
    {"InquiryInKernelModeReportsZeros", R"({"kernel_mode":true,"revision":"1.28"})",
     [](Harness& h) { return h.Inquiry(); }, "good", 96, kStandardInquiry + HexText("0000")},
    {"InquiryIsAnsweredDespiteUnitAttention", "{}", [](Harness& h) { return h.Inquiry(); }, "good",
     96, kStandardInquiry + HexText("1.20")},
    {"InquiryReturnsOnlyInquiryLength", R"({"inquiry_length":36})",
     [](Harness& h) { return h.Inquiry(); }, "good", 36,
     "058002021f000000" + HexText("HALVERN DVD-RW  MRX-270 1.20")},
    {"InquiryShorterThanHeaderHasZeroAdditionalLength", R"({"inquiry_length":4})",
     [](Harness& h) { return h.Inquiry(); }, "good", 4, "05800202"},
    {"InquiryStopsAtTheHostsAllocation", "{}", [](Harness& h) { return h.Inquiry(10); }, "good", 10,
     "058002025b000000" + HexText("HA")},
    {"InquiryFieldsFromHexAndPaddedText",
     R"({"vendor":"TOLVEX","product":{"hex":"4d52582d3237302020202020202020ff"}})",
     [](Harness& h) { return h.Inquiry(); }, "good", 96,
     "058002025b000000" + HexText("TOLVEX  MRX-270        ") + "ff"},
    {"InquiryReadsOnlySixBytesOfItsBlock", "{}",
     [](Harness& h) {
         // A 12-byte block with junk past the sixth byte: INQUIRY is a six-byte group 0 command,
         // so the answer must equal a plain inquiry.
         return h.Send({0x12, 0, 0, 0, 96, 0, 0xAB, 0xCD, 0xEF, 1, 2, 3},
                       simdrive::DataDirection::In, std::vector<std::uint8_t>(96, simtest::FILL));
     },
     "good", 96, kStandardInquiry},
    {"InquiryWithCutBlockOfSixBytes", "{}", [](Harness& h) { return h.Inquiry(96, 6); }, "good", 96,
     kStandardInquiry},
    {"InquiryVitalProductDataIsRefused", R"({"unit_attention":false})",
     [](Harness& h) {
         // The vital product data bit is set with page 0x80; the drive refuses and transfers
         // nothing.
         return h.Send({0x12, 1, 0x80, 0, 96}, simdrive::DataDirection::In,
                       std::vector<std::uint8_t>(96, simtest::FILL));
     },
     "check 05/24/00", 0, ""},

    // TEST UNIT READY
    {"FirstCommandAfterPowerOnGetsUnitAttention", "{}",
     [](Harness& h) { return h.TestUnitReady(); }, "check 06/29/00", 0, ""},
    {"NoDiscGivesNoMedium", R"({"unit_attention":false})",
     [](Harness& h) { return h.TestUnitReady(); }, "check 02/3a/00", 0, ""},
    {"NoDiscWithInitRequiredSense", R"({"unit_attention":false,"no_disc_sense":"02/04/02"})",
     [](Harness& h) { return h.TestUnitReady(); }, "check 02/04/02", 0, ""},
    {"LoadedDiscIsReady", R"({"unit_attention":false,"disc":"loaded"})",
     [](Harness& h) { return h.TestUnitReady(); }, "good", 0, ""},
    {"DiscBecomingReady", R"({"unit_attention":false,"disc":"becoming_ready"})",
     [](Harness& h) { return h.TestUnitReady(); }, "check 02/04/01", 0, ""},

    // READ BUFFER
    {"InformationBlockCarriesTheDrivesFields", R"({"unit_attention":false})",
     [](Harness& h) { return h.ReadBuffer(0xF1, 2, 0, 48); }, "good", 48,
     "002e0100" + HexText("MRX-270 INFO") + HexText("MRX270HWHalvern         SN000001")},
    {"InformationBlockFromProfile",
     R"({"unit_attention":false,"hardware_version":{"hex":"0001020304050607"},
         "primary_vendor":"TOLVEX  ","secondary_vendor":"ULMOR   "})",
     [](Harness& h) { return h.ReadBuffer(0xF1, 2, 0, 48); }, "good", 48,
     "002e0100" + HexText("MRX-270 INFO") + "0001020304050607" + HexText("TOLVEX  ULMOR   ")},
    {"InformationBlockShortenedByInfoLength", R"({"unit_attention":false,"info_length":40})",
     [](Harness& h) { return h.ReadBuffer(0xF1, 2, 0, 48); }, "good", 40, "002e0100"},
    {"KernelStateBlock", R"({"unit_attention":false,"kernel_state":188})",
     [](Harness& h) { return h.ReadBuffer(0xB0, 2, 0xFFF8, 16); }, "good", 16,
     "bc000000000000000000000000000000"},
    {"ReadBufferWithCutBlockOfTenBytes", R"({"unit_attention":false})",
     [](Harness& h) { return h.ReadBuffer(0xF1, 2, 0, 48, 10); }, "good", 48, "002e0100"},
    {"ReadBufferBlockShorterThanItsGroup", R"({"unit_attention":false})",
     [](Harness& h) { return h.ReadBuffer(0xF1, 2, 0, 48, 6); }, "check 05/24/00", 0, ""},
    {"ReadBufferOfAnotherBuffer", R"({"unit_attention":false})",
     [](Harness& h) { return h.ReadBuffer(0xF2, 2, 0, 48); }, "check 05/24/00", 0, ""},
    {"KernelStateAtAnotherOffset", R"({"unit_attention":false})",
     [](Harness& h) { return h.ReadBuffer(0xB0, 2, 0, 16); }, "check 05/24/00", 0, ""},
    {"ReadBufferAfterPowerOnGetsUnitAttention", "{}",
     [](Harness& h) { return h.ReadBuffer(0xF1, 2, 0, 48); }, "check 06/29/00", 0, ""},

    // WRITE BUFFER
    {"ModeSwitchAccepted", R"({"unit_attention":false})", [](Harness& h) { return h.ModeSwitch(); },
     "good", 256, ""},
    {"ModeSwitchWithWrongSignature", R"({"unit_attention":false})",
     [](Harness& h) { return h.ModeSwitch("HALVERN MRX-K911"); }, "check 05/24/00", 0, ""},
    {"ModeSwitchOfWrongLength", R"({"unit_attention":false})",
     [](Harness& h) { return h.ModeSwitch("HALVERN MRX-K910", 255); }, "check 05/24/00", 0, ""},
    {"LastNormalPieceFits", R"({"unit_attention":false})",
     [](Harness& h) { return h.WriteBuffer(0xF0, 7, 0xF8000, std::vector<std::uint8_t>(0x8000)); },
     "good", 0x8000, ""},
    {"NormalPieceOutsideTheImage", R"({"unit_attention":false})",
     [](Harness& h) { return h.WriteBuffer(0xF0, 7, 0xF8001, std::vector<std::uint8_t>(0x8000)); },
     "check 05/24/00", 0, ""},
    {"KernelPieceOutsideTheImage", R"({"unit_attention":false})",
     [](Harness& h) { return h.WriteBuffer(0xFE, 7, 0x10000, std::vector<std::uint8_t>(0x8000)); },
     "check 05/24/00", 0, ""},
    {"PieceToAnotherBuffer", R"({"unit_attention":false})",
     [](Harness& h) { return h.WriteBuffer(0xF1, 7, 0, std::vector<std::uint8_t>(0x8000)); },
     "check 05/24/00", 0, ""},
    {"PieceWithDataFlowingTheWrongWay", R"({"unit_attention":false})",
     [](Harness& h) {
         // A write buffer whose data is said to flow in gets no answer at all rather than a check.
         return h.Send(Harness::BufferCdb(0x3B, 0xF0, 7, 0, 0x8000), simdrive::DataDirection::In,
                       std::vector<std::uint8_t>(0x8000, simtest::FILL));
     },
     "no answer", 0, ""},

    // Other operation codes
    {"ReadTenIsUnknown", R"({"unit_attention":false})",
     [](Harness& h) {
         // READ(10) is not known to the drive and gets 05/20/00.
         return h.Send({0x28, 0, 0, 0, 0, 0, 0, 0, 1}, simdrive::DataDirection::In,
                       std::vector<std::uint8_t>(2048, simtest::FILL));
     },
     "check 05/20/00", 0, ""},
    {"StartStopUnitIsUnknown", R"({"unit_attention":false})",
     [](Harness& h) {
         // An empty data vector means nothing is transferred.
         return h.Send({0x1B, 0, 0, 0, 2}, simdrive::DataDirection::None, {});
     },
     "check 05/20/00", 0, ""},
    {"EmptyCommandBlock", R"({"unit_attention":false})",
     [](Harness& h) { return h.Send({}, simdrive::DataDirection::None, {}, 0); }, "check 05/20/00",
     0, ""},
};

// Lets the test framework print a row by its name instead of dumping its bytes, which a
// std::function member would make unreadable.
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CommandAnswers, AnswerAsTheDriveDoes) {
    const AnswerCase& c = GetParam();
    // A fresh harness per row, so unit attention and other drive state never carry over between
    // rows.
    Harness harness(c.profile);
    const Result result = c.command(harness);
    EXPECT_EQ(result.Outcome(), c.outcome);
    EXPECT_EQ(result.answer.transferred, c.transferred);
    const std::string moved = result.Moved();
    EXPECT_EQ(moved.substr(0, c.movedPrefix.size()), c.movedPrefix);
    // Only data coming in has a host buffer the drive may have partly written.
    if (result.direction == simdrive::DataDirection::In) {
        // Bytes past what the drive returned stay as the host left them.
        for (std::size_t i = c.transferred; i < result.data.size(); ++i) {
            ASSERT_EQ(result.data[i], simtest::FILL) << "byte " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CommandAnswers, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The default profile has unit attention pending: two inquiries succeed without taking it, the
// first TEST UNIT READY reports it and clears it, and the next reports no medium because no disc
// is loaded.
TEST(UnitAttention, IsReportedOnceAndSurvivesInquiry) {
    Harness harness;
    EXPECT_EQ(harness.Inquiry().Outcome(), "good");
    EXPECT_EQ(harness.Inquiry().Outcome(), "good");
    EXPECT_EQ(harness.TestUnitReady().Outcome(), "check 06/29/00");
    EXPECT_EQ(harness.TestUnitReady().Outcome(), "check 02/3a/00");
}

}  // namespace
