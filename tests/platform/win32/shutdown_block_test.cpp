// On Windows the update keeps the machine awake and names itself on the shutdown screen from just
// before its first command that changes the drive until it has let the drive go, and undoes both
// on every way out. Wine only stubs the two calls, so a recording fake stands in for them.

#include "platform/shutdown_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/shutdown_block_calls.h"
#include "resources/resource_table.h"
#include "tests/support/environment_variable.h"
#include "tests/update/in_process_update.h"

namespace {

using updatetest::Fault;
using updatetest::Faults;
using updatetest::RunSetup;

constexpr unsigned long kContinuous = 0x80000000;
constexpr unsigned long kSystemRequired = 0x00000001;

// Notes each call as a line: "state 80000001", "create REASON", "destroy".
class RecordingCalls : public platform::win32::ShutdownBlockCalls {
  public:
    explicit RecordingCalls(bool stateRefused = false) : m_stateRefused(stateRefused) {}
    unsigned long SetExecutionState(unsigned long flags) override {
        char line[32];
        std::snprintf(line, sizeof line, "state %08lx", flags);
        calls.push_back(line);
        return m_stateRefused ? 0 : kContinuous;
    }
    bool CreateReason(const std::wstring& reason) override {
        calls.push_back("create " + std::string(reason.begin(), reason.end()));
        return true;
    }
    bool DestroyReason() override {
        calls.push_back("destroy");
        return true;
    }
    std::vector<std::string> calls;

  private:
    bool m_stateRefused;
};

// Puts a recording fake in place of the system's calls for one test.
class FakeCalls {
  public:
    explicit FakeCalls(bool stateRefused = false)
        : m_fake(std::make_shared<RecordingCalls>(stateRefused)),
          m_real(platform::win32::ReplaceShutdownBlockCalls(m_fake)) {}
    ~FakeCalls() { platform::win32::ReplaceShutdownBlockCalls(m_real); }
    const std::vector<std::string>& Calls() const { return m_fake->calls; }

  private:
    std::shared_ptr<RecordingCalls> m_fake;
    std::shared_ptr<platform::win32::ShutdownBlockCalls> m_real;
};

const std::vector<std::string> kWholeSpan = {
    "state 80000001", "create Rewriting the firmware of drive E:", "destroy", "state 80000000"};

struct SpanCase {
    const char* name;
    RunSetup setup;
    std::vector<std::string> calls;
};

class ShutdownBlockUpdate : public updatetest::InProcessUpdateTest<SpanCase> {};

TEST_P(ShutdownBlockUpdate, TakenForTheWriteAndUndoneOnEveryWayOut) {
    const SpanCase& row = GetParam();
    testsupport::TempFolder folder("span");
    FakeCalls fake;
    updatetest::RunInProcess(folder, row.setup, updatetest::MakeFiles(row.setup));
    EXPECT_EQ(fake.Calls(), row.calls);
}

const SpanCase kSpans[] = {
    {"a whole update", RunSetup(), kWholeSpan},
    {"a failing mode switch",
     RunSetup()
         .Profile(
             {{"secondary_vendor", "KERA    "},
              {"faults", Faults({Fault("write_buffer", {{"mode", 4}, {"fail", "05/24/00"}})})}})
         .Files({{"", updatetest::Normal("Halvern ", "KERA    ")}}),
     kWholeSpan},
    {"a piece that fails",
     RunSetup().Profile({{"faults", Faults({Fault("write_buffer", {{"buffer", 240},
                                                                   {"offset", 0x20000},
                                                                   {"fail", "03/11/00"}})})}}),
     kWholeSpan},
    {"a disc in the drive", RunSetup().Profile({{"disc", "loaded"}}), {}},
};

INSTANTIATE_TEST_SUITE_P(Update, ShutdownBlockUpdate, testing::ValuesIn(kSpans),
                         [](const testing::TestParamInfo<SpanCase>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// A system that will not stay awake has nothing to undo: the update goes on, told once.
TEST(ShutdownBlock, RefusedStateIsToldAndLeavesNothingToUndo) {
    FakeCalls fake(true);
    testing::internal::CaptureStderr();
    platform::BeginShutdownBlock("Rewriting the firmware of drive E:");
    platform::EndShutdownBlock();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fake.Calls(), std::vector<std::string>{"state 80000001"});
    EXPECT_EQ(told,
              "velmtool: sleep and shutdown are not blocked during the update: the system refused "
              "to stay awake\n");
}

// The system's own calls, as Wine answers them: taken and given back without a window.
TEST(ShutdownBlock, SystemCallsTakeAndGiveBack) {
    testing::internal::CaptureStderr();
    platform::BeginShutdownBlock("Rewriting the firmware of drive E:");
    platform::EndShutdownBlock();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
