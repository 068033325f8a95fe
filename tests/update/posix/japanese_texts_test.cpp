// Texts held in the code follow the OEM code page: with 932 the sense reports and the lines that
// name a refused file are the Japanese ones.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/update/update_run.h"

namespace {

using updatetest::Fault;
using updatetest::Faults;
using updatetest::Kernel;
using updatetest::KernelFiles;
using updatetest::LogPiece;
using updatetest::Normal;
using updatetest::OfKind;
using updatetest::RunSetup;
using updatetest::Sized;

// One run under the Japanese environment, with the box and the log that the run must show once the
// confirmation has been answered.
struct JapaneseCase {
    const char* name;
    RunSetup setup;
    std::string box;            // "caption|text" of the box after the confirmation; empty: none
    std::vector<LogPiece> log;  // the log at the end, catalog texts in Japanese
};

// gtest prints a failing parameter with this function, so a failure names the case instead of
// dumping the bytes of its setup.
void PrintTo(const JapaneseCase& row, std::ostream* out) {
    *out << row.name;
}

// LC_ALL overrides every other locale category, so a case that uses it has both the code page and
// the resource language set to Japanese.
const RunSetup::Environment kJapanese = {{"LC_ALL", "ja_JP.UTF-8"}};

// The first four cases make the drive report a sense or fail a call; the rest hand the update a
// file of the wrong kind or size, or one that leaves the drive at 1.20. In the first case, skip 1
// with count 1 lets the first TEST UNIT READY pass and fails only the second. The box and the log
// may word the same text differently, as the first case's stops show, so each is given as it is
// shown.
const std::vector<JapaneseCase> kJapaneseCases = {
    {"ReadinessSense",
     RunSetup()
         .Profile({{"faults", Faults({Fault("test_unit_ready",
                                            {{"skip", 1}, {"count", 1}, {"fail", "04/4c/00"}})})}})
         .Env(kJapanese),
     "不明なエラー|予期していないエラーが発生しました．(asc 04-4c-00)",
     {"\n\r予期していないエラーが発生しました. (asc 04-4c-00)"}},
    {"BufferReadSense",
     RunSetup()
         .Profile(
             {{"kernel_mode", true},
              {"primary_vendor", "ULMOR   "},
              {"faults", Faults({Fault("read_buffer", {{"buffer", 0xB0}, {"fail", "05/24/00"}})})}})
         .Files(KernelFiles("ULMOR   "))
         .Env(kJapanese),
     "バッファーリードエラー|予期しないエラー：バッファーリードエラー(asc 05-24-00)",
     {118, "\r\n予期しないエラー：バッファーリードエラー(asc 05-24-00)"}},
    {"WriteBufferSense",
     RunSetup()
         .Profile({{"faults",
                    Faults({Fault("write_buffer", {{"buffer", 0xFF}, {"fail", "05/26/00"}})})}})
         .Env(kJapanese),
     "buffer write error|予期しないエラー：write buffer command(asc 05-26-00)",
     {118, 119, 121, 122, "\r\n予期しないエラー：write buffer command(asc 05-26-00)"}},
    {"PieceCallFails",
     RunSetup()
         .Profile({{"faults", Faults({Fault("write_buffer", {{"buffer", 0xF0},
                                                             {"offset", 0x8000},
                                                             {"count", 1},
                                                             {"fail", "ioctl"}})})}})
         .Env(kJapanese),
     "buffer write error|予期しないエラー：write buffer "
     "command(コマンドを送ることができませんでした)",
     {118, 119, 121,
      "\r\n予期しないエラー：write buffer command(コマンドを送ることができませんでした)"}},
    {"DriveKeepsItsOldRevision",
     RunSetup().Files({{"Q47AB1CD.130", updatetest::Versioned(Normal(), "1.20")}}).Env(kJapanese),
     "",
     {118, 119, 121, 122,
      "\r\n\r\nファームウェアの書き換えに失敗しました．ドライブのバージョンは1.20のままです．"
      "\r\nもう一度，ファームウェアの書き換えを行ってください．"}},
    {"NormalFileOfKernelKind",
     RunSetup().Files({{"Q47AB1CD.130", Sized(OfKind(Normal(), 'K'), 1048576)}}).Env(kJapanese),
     "ファイルの種類エラー|Q47AB1CD.130 は，ノーマルファイルではありません.",
     {118, "\r\nQ47AB1CD.130 は，ノーマルファイルではありません."}},
    {"KernelFileOfNormalKind",
     RunSetup()
         .Profile({{"revision", "1.28"}, {"primary_vendor", "ULMOR   "}})
         .Files({{"", Normal("ULMOR   ")}, {"Q47AB0CD.130", Normal("ULMOR   ")}})
         .Env(kJapanese),
     "ファイルの種類エラー|Q47AB0CD.130 は，カーネルファイルではありません.",
     {118, "\r\nQ47AB0CD.130 は，カーネルファイルではありません."}},
    {"NormalFileShorterThanItsImage",
     RunSetup().Files({{"", Sized(Normal(), 1048575)}}).Env(kJapanese),
     "ファイルサイズエラー|Q47AB1CD.130 は，ノーマルファイルとしては短すぎます.",
     {118, "\r\nQ47AB1CD.130 は，ノーマルファイルとしては短すぎます."}},
    {"KernelFileShorterThanItsImage",
     RunSetup()
         .Profile({{"revision", "1.28"}, {"primary_vendor", "ULMOR   "}})
         .Files({{"", Normal("ULMOR   ")}, {"", Sized(Kernel("ULMOR   "), 65535)}})
         .Env(kJapanese),
     "ファイルサイズエラー|Q47AB0CD.130 は，カーネルファイルとしては短すぎます.",
     {118, "\r\nQ47AB0CD.130 は，カーネルファイルとしては短すぎます."}},
};

class JapaneseTextTest : public testing::TestWithParam<JapaneseCase> {};

// A refused or failed update still ends the program normally, so only the boxes and the log tell
// the cases apart.
TEST_P(JapaneseTextTest, ShowsTheJapaneseLiteral) {
    const JapaneseCase& row = GetParam();
    testsupport::TempFolder folder(std::string("update_ja_") + row.name);
    const updatetest::UpdateRun run = updatetest::RunUpdate(folder, row.setup);
    // A nonzero status means the run itself broke, not that the update stopped, since every case
    // here stops or refuses its update and still expects 0.
    ASSERT_EQ(run.program.exitStatus, 0) << run.program.Ending();
    // The first box is always the confirmation. It is checked by its caption alone and dropped, so
    // that the remaining boxes can be compared as a whole.
    std::vector<std::string> boxes = run.Starting("box ");
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.front().starts_with("box 確認|")) << boxes.front();
    boxes.erase(boxes.begin());
    // A case holds only the caption and the text. The fixed prefix and tail of the transcript line
    // are added here, and an empty box means that no second box may appear at all.
    EXPECT_EQ(boxes, row.box.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{"box " + row.box + "|0|1"});
    // The catalog ids and the literal lines of row.log are joined by Log into the one text that
    // the final log must equal.
    EXPECT_EQ(run.FinalLog(), updatetest::Log(row.log, true));
}

// The case names become the test names, so each must be a plain identifier of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Update, JapaneseTextTest, testing::ValuesIn(kJapaneseCases),
                         [](const testing::TestParamInfo<JapaneseCase>& info) {
                             return info.param.name;
                         });

}  // namespace
