#pragma once
// Whole updates made in the test's own process, as velmtool makes them: for tests that run many
// updates, or that look at the drive or the system while the worker runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/startup.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "resources/resource_ids.h"
#include "resources/resource_table.h"
#include "tests/support/environment_variable.h"
#include "tests/support/recording_window_backend.h"
#include "tests/support/scoped_env.h"
#include "tests/update/update_run.h"
#include "ui/updater_app.h"
#include "ui/updater_dlg.h"

namespace updatetest {

// Runs one update as velmtool would: the platform started on the folder's drive E: and the
// virtual clock, the main dialog shown, a person who presses Start, confirms, waits for the worker
// and closes the dialog; then the platform stopped, which closes the device trace. afterStart runs
// once the platform has started, before the dialog opens (to put a test's own target on a letter).
inline UpdateRun RunInProcess(const testsupport::TempFolder& folder, const RunSetup& setup,
                              const std::map<std::string, std::vector<std::uint8_t>>& files,
                              const std::function<void()>& afterStart = {}) {
    UpdateRun run;
    for (const auto& [name, bytes] : files) {
        std::ofstream(folder.Path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    run.files = files;
    const std::filesystem::path tracePath = folder.Path() / "trace.jsonl";
    testsupport::PutEnvironmentVariable(
        "VELM_DRIVES", "E=" + testsupport::WriteSimProfile(folder, "e.json", setup.profile));
    testsupport::PutEnvironmentVariable("VELM_TRACE", tracePath.string());
    std::string error;
    if (!platform::StartPlatform(error)) {
        ADD_FAILURE() << error;
        return run;
    }
    if (afterStart) {
        afterStart();
    }
    testsupport::RecordingWindowBackend& backend = testsupport::RecordingWindowBackend::Install();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    {
        CUpdaterDlg dialog;
        theApp.m_pMainWnd = &dialog;
        backend.Then(
            [&] { platform::ClickButton(platform::GetDlgItem(dialog.GetSafeHwnd(), IDC_START)); });
        std::function<void()> waitForWorker = [&] {
            if (platform::RunningThreadCount() > 0) {
                backend.Then(waitForWorker);
            }
        };
        backend.Then(waitForWorker);
        dialog.DoModal();
        theApp.m_pMainWnd = nullptr;
    }
    std::filesystem::current_path(previous);
    platform::StopPlatform();

    run.lines = backend.Events();
    const std::size_t start = testsupport::FindLine(run.lines, "box ");
    run.afterStart.assign(run.lines.begin() + static_cast<long>(std::min(start, run.lines.size())),
                          run.lines.end());
    std::ifstream trace(tracePath);
    for (std::string line; std::getline(trace, line);) {
        run.trace.push_back(nlohmann::json::parse(line));
    }
    return run;
}

// The firmware files of a setup, made once for all its runs.
inline std::map<std::string, std::vector<std::uint8_t>> MakeFiles(const RunSetup& setup) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const updatetest::FirmwareFile& file : setup.files) {
        const std::string name =
            file.name.empty() ? tools::DefaultFirmwareFileName(file.fields) : file.name;
        files[name] = tools::MakeFirmwareImage(file.fields);
    }
    return files;
}

// A table of whole in-process updates: texts in English, the virtual clock, the program's
// resources; the variables that the test and its runs set get their former values back after it.
template <typename Row>
class InProcessUpdateTest : public testing::TestWithParam<Row> {
  protected:
    void SetUp() override {
        m_env.SetLocaleByLcAll(std::nullopt);
        m_env.Set("VELM_CLOCK", "virtual");
        // Set by RunInProcess; saved here so that they are put back too.
        m_env.Set("VELM_DRIVES", std::nullopt);
        m_env.Set("VELM_TRACE", std::nullopt);
        platform::RegisterResources(ProgramResources());
    }

  private:
    testsupport::ScopedEnv m_env;
};

}  // namespace updatetest
