// What a user's machine pays for velmtool, measured on whole runs of the built program, headless,
// on simulated drives: the wall time of an update on the real clock against its 7,000 ms of waits,
// the CPU time of the same update on the virtual clock, the CPU time of start-up and close with
// two drives, and the peak resident memory of a headless update.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/firmware_generator.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMandatedWaitsMs = 7000.0;

struct ChildCost {
    double wallMs = 0;
    double cpuMs = 0;  // user + system
    double peakRssMb = 0;
    int exitStatus = -1;
};

// A folder with the firmware file Q47AB1CD.130 and two simulated drives at revision 1.20.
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

// Runs velmtool in folder with the given variables (besides PATH) and its output discarded.
ChildCost RunVelmtool(const fs::path& folder, const std::vector<std::string>& variables) {
    std::vector<std::string> environment = variables;
    if (const char* path = std::getenv("PATH")) {
        environment.push_back(std::string("PATH=") + path);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const std::string program = std::string(VELM_BINARY_DIR) + "/velmtool";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        if (chdir(folder.c_str()) == 0) {
            execve(argv[0], argv, envp.data());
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

std::vector<std::string> UpdateVariables(const BenchFolder& folder, const char* clock) {
    return {"VELM_UI=headless", std::string("VELM_CLOCK=") + clock,
            "VELM_DRIVES=E=" + folder.Drive("e.json"), "VELM_SCRIPT=update.script"};
}

// Runs one whole update per iteration and reports its costs as averages.
void Measure(benchmark::State& state, const std::vector<std::string>& variables,
             const BenchFolder& folder) {
    double wall = 0;
    double cpu = 0;
    double rss = 0;
    for (auto _ : state) {
        const ChildCost cost = RunVelmtool(folder.Path(), variables);
        if (cost.exitStatus != 0) {
            state.SkipWithError("velmtool did not end with status 0");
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

// Budget: wall time at most 1.005 x the 7,000 ms of waits.
void BM_WholeUpdateRealClock(benchmark::State& state) {
    const BenchFolder folder;
    Measure(state, UpdateVariables(folder, "real"), folder);
    state.counters["wall_per_waits"] = state.counters["wall_ms"] / kMandatedWaitsMs;
}
BENCHMARK(BM_WholeUpdateRealClock)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// Budgets: at most 20 ms of CPU; peak resident memory at most 12 MB.
void BM_WholeUpdateVirtualClock(benchmark::State& state) {
    const BenchFolder folder;
    Measure(state, UpdateVariables(folder, "virtual"), folder);
}
BENCHMARK(BM_WholeUpdateVirtualClock)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Budget: at most 50 ms of CPU from start to the dialog and its close, two drives listed.
void BM_StartupTwoDrivesAndClose(benchmark::State& state) {
    const BenchFolder folder;
    Measure(state,
            {"VELM_UI=headless", "VELM_CLOCK=virtual",
             "VELM_DRIVES=D=" + folder.Drive("d.json") + ",E=" + folder.Drive("e.json"),
             "VELM_SCRIPT=close.script"},
            folder);
}
BENCHMARK(BM_StartupTwoDrivesAndClose)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
