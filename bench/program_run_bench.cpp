// What a user's machine pays for velmtool, measured on whole runs of the built program, headless,
// on simulated drives: the wall time of an update on the real clock against its 7,000 ms of waits,
// the CPU time of the same update on the virtual clock, of `update --yes` and of `check`, the CPU
// time of start-up and close with two drives, and the peak resident memory of a headless update.
// Every run must have done its work (its exit status, and for the dialog the log's last line): a
// run that fails early would look cheap.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/firmware_generator.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMandatedWaitsMs = 7000.0;
// The dialog's log ends so only once the drive has read back the file's version.
constexpr const char* kUpdatedLogEnd = "New firmware version is 1.30.\n\nPlease reboot computer.\n";
constexpr const char* kScreenFile = "screen.txt";

struct ChildCost {
    double wallMs = 0;
    double cpuMs = 0;  // user + system
    double peakRssMb = 0;
    int exitStatus = -1;
};

// A folder with the firmware file Q47AB1CD.130 and two simulated drives at revision 1.20. Their
// profiles name no state file, so every run finds its drive at 1.20 and really writes.
class BenchFolder {
  public:
    BenchFolder() {
        char pattern[] = "/tmp/velm_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        m_path = pattern;
        std::string error;
        if (tools::WriteFirmwareFile({}, m_path.string(), "", error).empty()) {
            throw std::runtime_error(error);
        }
        for (const char* name : {"d.json", "e.json"}) {
            std::ofstream(m_path / name) << R"({"revision": "1.20"})";
        }
        Script("update.script", "start\nok\nwait\n");
        Script("close.script", "close\n");
    }
    ~BenchFolder() { fs::remove_all(m_path); }

    const fs::path& Path() const { return m_path; }
    std::string Drive(const char* name) const { return "sim:" + (m_path / name).string(); }

  private:
    void Script(const char* name, const char* actions) { std::ofstream(m_path / name) << actions; }

    fs::path m_path;
};

// One run of velmtool in the bench folder.
struct Run {
    std::vector<std::string> arguments;  // after the program's name
    std::vector<std::string> variables;  // besides PATH
    bool keepScreen = false;             // standard output into kScreenFile instead of discarded
};

// Runs velmtool in folder; standard input and error, and standard output unless kept, discarded.
ChildCost RunVelmtool(const fs::path& folder, const Run& run) {
    std::vector<std::string> environment = run.variables;
    if (const char* path = std::getenv("PATH")) {
        environment.push_back(std::string("PATH=") + path);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> arguments = {std::string(VELM_BINARY_DIR) + "/velmtool"};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const std::string screen = (folder / kScreenFile).string();

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int devnull = open("/dev/null", O_RDWR);
        const int out =
            run.keepScreen ? open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : devnull;
        dup2(devnull, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        if (chdir(folder.c_str()) == 0) {
            execve(argv[0], argv.data(), envp.data());
        }
        _exit(127);
    }
    ChildCost cost;
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        return cost;
    }
    cost.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto millis = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1000.0 +
               static_cast<double>(time.tv_usec) / 1000.0;
    };
    cost.cpuMs = millis(usage.ru_utime) + millis(usage.ru_stime);
    cost.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    cost.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

// Whether the kept screen shows text (the terminal draws the log's line breaks as '\n').
bool ScreenShows(const fs::path& folder, const char* text) {
    std::ifstream screen(folder / kScreenFile, std::ios::binary);
    const std::string shown(std::istreambuf_iterator<char>(screen), {});
    return shown.find(text) != std::string::npos;
}

// The dialog, headless, updating drive E as a person would: Start, OK, wait for the end.
Run DialogUpdate(const BenchFolder& folder, const char* clock) {
    return {{},
            {"VELM_UI=headless", std::string("VELM_CLOCK=") + clock,
             "VELM_DRIVES=E=" + folder.Drive("e.json"), "VELM_SCRIPT=update.script"},
            true};
}

// A subcommand (update --yes, check) on the one drive it is given, on the virtual clock.
Run SubcommandRun(const BenchFolder& folder, std::vector<std::string> arguments) {
    arguments.push_back("--drive");
    arguments.push_back(folder.Drive("e.json"));
    return {std::move(arguments), {"VELM_CLOCK=virtual"}, false};
}

// Runs velmtool once per iteration and reports its costs as averages over the iterations; a run
// that ends with another status, or whose kept screen does not show expectedLogEnd (when given),
// stops the benchmark with an error.
void Measure(benchmark::State& state, const BenchFolder& folder, const Run& run,
             const char* expectedLogEnd = nullptr) {
    double wall = 0;
    double cpu = 0;
    double rss = 0;
    for (auto _ : state) {
        const ChildCost cost = RunVelmtool(folder.Path(), run);
        if (cost.exitStatus != 0) {
            state.SkipWithError("velmtool did not end with status 0");
            return;
        }
        if (expectedLogEnd != nullptr && !ScreenShows(folder.Path(), expectedLogEnd)) {
            state.SkipWithError("the dialog's log did not end with the new version");
            return;
        }
        state.SetIterationTime(cost.wallMs / 1000.0);
        wall += cost.wallMs;
        cpu += cost.cpuMs;
        rss = std::max(rss, cost.peakRssMb);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["wall_ms"] = wall / runs;
    state.counters["cpu_ms"] = cpu / runs;
    state.counters["peak_rss_mb"] = rss;
}

// Budget: wall time at most 1.003 x the 7,000 ms of waits.
void BM_WholeUpdateRealClock(benchmark::State& state) {
    const BenchFolder folder;
    Measure(state, folder, DialogUpdate(folder, "real"), kUpdatedLogEnd);
    state.counters["wall_per_waits"] = state.counters["wall_ms"] / kMandatedWaitsMs;
}
BENCHMARK(BM_WholeUpdateRealClock)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// Budgets: at most 10 ms of CPU (transcript and trace off); peak resident memory at most 8 MB.
void BM_WholeUpdateVirtualClock(benchmark::State& state) {
    const BenchFolder folder;
    Measure(state, folder, DialogUpdate(folder, "virtual"), kUpdatedLogEnd);
}
BENCHMARK(BM_WholeUpdateVirtualClock)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Budget: at most 6 ms of CPU. Status 0: updated, and the drive read back the file's version.
void BM_UpdateYesVirtualClock(benchmark::State& state) {
    const BenchFolder folder;
    Measure(state, folder, SubcommandRun(folder, {"update", "--yes"}));
}
BENCHMARK(BM_UpdateYesVirtualClock)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Budget: at most 10 ms of CPU. Status 0: an update would go ahead.
void BM_CheckVirtualClock(benchmark::State& state) {
    const BenchFolder folder;
    Measure(state, folder, SubcommandRun(folder, {"check"}));
}
BENCHMARK(BM_CheckVirtualClock)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Budget: at most 20 ms of CPU from start to the dialog and its close, two drives listed.
void BM_StartupTwoDrivesAndClose(benchmark::State& state) {
    const BenchFolder folder;
    Measure(state, folder,
            {{},
             {"VELM_UI=headless", "VELM_CLOCK=virtual",
              "VELM_DRIVES=D=" + folder.Drive("d.json") + ",E=" + folder.Drive("e.json"),
              "VELM_SCRIPT=close.script"}});
}
BENCHMARK(BM_StartupTwoDrivesAndClose)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
