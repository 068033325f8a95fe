// Every command of a clean update, in turn, meets each kind of fault that the simulated drive
// offers. Whatever happens, the run ends as a person can trust it to: the dialog closes normally,
// the controls come back, the drive handle is closed, no firmware file is touched, the log says
// why the update stopped, and a new revision is claimed only when the drive really holds it.
// The runs are made in this process, as velmtool makes them, since some nine hundred spawned
// programs would cost minutes under the sanitizers.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/startup.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "resources/resource_ids.h"
#include "resources/resource_table.h"
#include "simdrive/drive_profile.h"
#include "simdrive/simulated_drive.h"
#include "tests/support/recording_window_backend.h"
#include "tests/update/in_process_update.h"
#include "tests/update/update_run.h"
#include "ui/updater_app.h"
#include "ui/updater_dlg.h"

namespace {

namespace fs = std::filesystem;
using updatetest::CatalogText;
using updatetest::KernelFiles;
using updatetest::Normal;
using updatetest::RunSetup;
using updatetest::UpdateRun;

struct MatrixUpdate {
    const char* name;
    RunSetup setup;
};

void PrintTo(const MatrixUpdate& update, std::ostream* out) {
    *out << update.name;
}

const std::vector<MatrixUpdate> kUpdates = {
    {"Plain", RunSetup()},
    {"WithModeSwitch", RunSetup()
                           .Profile({{"secondary_vendor", "KERA    "}})
                           .Files({{"", Normal("Halvern ", "KERA    ")}})},
    {"Kernel", RunSetup()
                   .Profile({{"revision", "1.28"}, {"primary_vendor", "ULMOR   "}})
                   .Files(KernelFiles("ULMOR   "))},
};

// One kind of fault, put on one command (or on it and every later one of its kind).
struct FaultKind {
    const char* name;
    nlohmann::json fail;  // null: a short answer, a quarter of what the command moves
    bool once;
};

void PrintTo(const FaultKind& kind, std::ostream* out) {
    *out << kind.name;
}

const std::vector<FaultKind> kFaultKinds = {
    {"time-out once", "04/08/01", true},  {"time-out always", "04/08/01", false},
    {"another sense", "03/11/00", true},  {"no answer once", "ioctl", true},
    {"no answer always", "ioctl", false}, {"bad status", "status", true},
    {"short answer", nullptr, true},
};

// A command of the clean run as a fault rule finds it: its kind, how many commands of that kind
// reached the drive before it (discovery's included), and the bytes it moves.
struct CleanCommand {
    std::string rule;
    int skip;
    int length;
    std::string cdb;
};

std::string RuleCommand(const std::string& cdb) {
    const std::string opcode = cdb.substr(0, 2);
    if (opcode == "00") {
        return "test_unit_ready";
    }
    if (opcode == "12") {
        return "inquiry";
    }
    return opcode == "3c" ? "read_buffer" : "write_buffer";
}

// The commands that the update sent, from its first media-change control on.
std::vector<CleanCommand> UpdateCommands(const UpdateRun& clean) {
    std::vector<CleanCommand> commands;
    std::map<std::string, int> seen;
    bool started = false;
    for (const nlohmann::json& event : clean.trace) {
        const std::string ev = event.value("ev", "");
        started = started || (ev == "mcn" && event.value("byte", 0) != 0);
        if (ev != "cmd") {
            continue;
        }
        const std::string cdb = event.value("cdb", std::string());
        const std::string rule = RuleCommand(cdb);
        if (started) {
            commands.push_back({rule, seen[rule], event.value("len", 0), cdb});
        }
        ++seen[rule];
    }
    return commands;
}

nlohmann::json FaultRule(const CleanCommand& command, const FaultKind& kind) {
    nlohmann::json rule = {{"cmd", command.rule}, {"skip", command.skip}};
    // A quarter: an INQUIRY answer then ends before the revision, a piece before its middle.
    rule["fail"] = kind.fail.is_null() ? nlohmann::json{{"short", command.length / 4}} : kind.fail;
    if (kind.once) {
        rule["count"] = 1;
    }
    return rule;
}

// The revision that a drive with this profile shows when it is next powered on.
std::string FreshRevision(const testsupport::TempFolder& folder, nlohmann::json profile) {
    profile.erase("faults");
    const std::string target = testsupport::WriteSimProfile(folder, "fresh.json", profile);
    simdrive::DriveProfile fresh;
    std::string error;
    EXPECT_TRUE(simdrive::LoadDriveProfile(target.substr(4), fresh, error)) << error;
    const auto drive = simdrive::SimulatedDrive::Create(
        fresh, [] { return 0; }, error);
    EXPECT_NE(drive, nullptr) << error;
    return drive ? drive->ReportedRevision() : std::string();
}

std::vector<std::uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(fs::file_size(path));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void ExpectTrustworthyEnd(const UpdateRun& run, const testsupport::TempFolder& folder,
                          const nlohmann::json& profile) {
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "end 102 2") << "the dialog closed once the update had ended";

    const std::vector<std::string> enables = run.Starting("enable ");
    ASSERT_GE(enables.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(enables.end() - 4, enables.end()),
              (std::vector<std::string>{"enable 1003 on", "enable 2 on", "enable 1001 on",
                                        "enable 1000 on"}));

    // The worker's closing steps closed its handle, whatever the program's end would have done.
    const std::vector<std::string> commands = run.Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(commands.end() - 2, commands.end()),
              (std::vector<std::string>{"close", "mcn on"}));
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "open E"),
              std::count(commands.begin(), commands.end(), "close"));

    for (const auto& [name, bytes] : run.files) {
        EXPECT_EQ(FileBytes(folder.Path() / name), bytes) << name << " was changed";
    }

    const std::string log = run.FinalLog();
    const std::string claim = CatalogText(127);
    const std::size_t claimed = log.find(claim);
    if (claimed != std::string::npos) {
        EXPECT_EQ(log.substr(claimed + claim.size(), 4), FreshRevision(folder, profile))
            << "the log claims a revision the drive does not hold";
    } else {
        ASSERT_FALSE(log.empty());
        for (int progressOnly : {118, 119, 120, 121, 122}) {
            EXPECT_FALSE(log.ends_with(CatalogText(progressOnly)))
                << "the update stopped without saying why: " << log;
        }
    }
}

// A WRITE BUFFER that the drive took only in part ends the update at once with the transfer error:
// no later WRITE BUFFER, not even the same one again.
void ExpectStopAtPartialWrite(const UpdateRun& run, const CleanCommand& command) {
    int writes = 0;
    for (const nlohmann::json& event : run.trace) {
        if (event.value("ev", "") == "cmd" && event.value("cdb", "").starts_with("3b")) {
            ++writes;
        }
    }
    EXPECT_EQ(writes, command.skip + 1) << "the update wrote on after a block taken in part";
    EXPECT_TRUE(run.FinalLog().ends_with(CatalogText(134))) << run.FinalLog();
}

// One row of the table: an update and the kind of fault that each of its commands meets in turn.
// Split by kind so that each part stays well inside a test's time limit under the sanitizers.
using MatrixRow = std::tuple<MatrixUpdate, FaultKind>;

class FaultMatrixTest : public updatetest::InProcessUpdateTest<MatrixRow> {};

TEST_P(FaultMatrixTest, EveryFaultOnEveryCommandEndsTrustworthily) {
    const auto& [update, kind] = GetParam();
    RunSetup setup = update.setup;
    setup.profile["state"] = "e.state";

    const std::map<std::string, std::vector<std::uint8_t>> files = updatetest::MakeFiles(setup);

    std::vector<CleanCommand> commands;
    {
        testsupport::TempFolder folder(std::string("matrix_") + update.name + "_clean");
        const UpdateRun clean = updatetest::RunInProcess(folder, setup, files);
        ASSERT_NE(clean.FinalLog().find(CatalogText(127) + "1.30"), std::string::npos)
            << "the clean run must succeed: " << clean.FinalLog();
        commands = UpdateCommands(clean);
    }
    ASSERT_GE(commands.size(), 40u);

    for (std::size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(std::string(kind.name) + " on command " + std::to_string(i) + " (cdb " +
                     commands[i].cdb + ")");
        testsupport::TempFolder folder(std::string("matrix_") + update.name + "_" +
                                       std::to_string(i));
        RunSetup faulted = setup;
        faulted.profile["faults"] = nlohmann::json::array({FaultRule(commands[i], kind)});
        const UpdateRun run = updatetest::RunInProcess(folder, faulted, files);
        ExpectTrustworthyEnd(run, folder, faulted.profile);
        if (kind.fail.is_null() && commands[i].rule == "write_buffer") {
            ExpectStopAtPartialWrite(run, commands[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Update, FaultMatrixTest,
                         testing::Combine(testing::ValuesIn(kUpdates),
                                          testing::ValuesIn(kFaultKinds)),
                         [](const testing::TestParamInfo<MatrixRow>& info) {
                             std::string name = std::get<0>(info.param).name + std::string("_");
                             for (const char c : std::string(std::get<1>(info.param).name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
