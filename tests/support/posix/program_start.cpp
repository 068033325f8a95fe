/*
 * Runs the program under test as a child process with a controlled environment and with files for
 * its script, transcript and output, then waits for it and collects what it left. ChildEnvironment
 * takes the test's own environment minus the controlled variables, adds the VELM_ defaults and
 * then applies the options' overrides. RunProgram writes the script, spawns the child in the
 * working folder, lets options.whileRunning act on its pid, and polls until the child ends or four
 * minutes pass. It then reads the exit, both outputs and each JSON line of the transcript into a
 * ProgramRun.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/file_contents.h"
#include "tests/support/program_run.h"

extern char** environ;

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// Variables the run sets or clears itself, so the test's own values of these never reach the
// child.
bool IsControlledVariable(const std::string& name) {
    return name.starts_with("VELM_") || name.starts_with("LC_") || name == "LANG" ||
           name == "DISPLAY" || name == "WAYLAND_DISPLAY";
}

// The environment of the child: the test's own without the variables the run controls, then the
// run's defaults, then the options' variables.
std::vector<std::string> ChildEnvironment(const ProgramOptions& options, const fs::path& scriptPath,
                                          const fs::path& transcriptPath) {
    // A map keeps one value for each name, with the later write winning, and hands the child its
    // variables sorted by name.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        // An entry without '=' is dropped.
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = text.substr(0, equals);
        if (!IsControlledVariable(name)) {
            variables[name] = text.substr(equals + 1);
        }
    }
    variables["VELM_UI"] = "headless";
    variables["VELM_CLOCK"] = "virtual";
    variables["VELM_DRIVES"] = options.drives;
    variables["VELM_SCRIPT"] = scriptPath.string();
    variables["VELM_TRANSCRIPT"] = transcriptPath.string();
    for (const auto& [name, value] : options.environment) {
        // An empty value removes the variable, even one of the defaults above, instead of setting
        // it empty.
        if (value.empty()) {
            variables.erase(name);
        } else {
            variables[name] = value;
        }
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) {
        result.push_back(name + "=" + value);
    }
    return result;
}

}  // namespace

ProgramRun RunProgram(const ProgramOptions& options) {
    const fs::path folder = options.workingDirectory;
    const fs::path scriptPath = folder / "velm_script.txt";
    const fs::path transcriptPath = folder / "velm_transcript.jsonl";
    const fs::path outPath = folder / "velm_stdout.txt";
    const fs::path errPath = folder / "velm_stderr.txt";
    // The script is written fresh for each run, and the old transcript is removed so that a run
    // which writes none is read as having no events.
    std::ofstream(scriptPath, std::ios::binary) << options.script;
    fs::remove(transcriptPath);

    std::vector<std::string> environment = ChildEnvironment(options, scriptPath, transcriptPath);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        // These pointers point into environment's strings, which stay alive and unchanged until
        // after the spawn; argv below relies on program and arguments in the same way.
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string program = options.program;
    std::vector<std::string> arguments = options.arguments;
    std::vector<char*> argv = {program.data()};
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so a program that reads it sees end of file at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int gonePipe[2] = {-1, -1};
    // With outputReaderGone, the child's standard output is a pipe whose read end is already
    // closed, so its writes fail as if the reader had gone away; if pipe fails, the output goes to
    // the file as usual.
    if (options.outputReaderGone && pipe(gonePipe) == 0) {
        close(gonePipe[0]);
        posix_spawn_file_actions_adddup2(&actions, gonePipe[1], 1);
        // Closing the original after dup2 leaves the child with only descriptor 1 on the pipe.
        posix_spawn_file_actions_addclose(&actions, gonePipe[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    ProgramRun run;
    pid_t child = 0;
    // posix_spawn does no PATH search, so options.program must name the file itself.
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end is closed whether or not the spawn worked.
    if (gonePipe[1] != -1) {
        close(gonePipe[1]);
    }
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
        // On a failed start, run keeps its default values.
        return run;
    }

    // Called with the child's pid while the child runs, before the wait begins.
    if (options.whileRunning) {
        options.whileRunning(child);
    }
    // A guard against a program that never ends, not a measure of time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    int status = 0;
    for (;;) {
        // Polls every 5 ms instead of blocking, so that the deadline can be checked.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << program << " did not end and was killed";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A normal exit fills exitStatus and a signal fills endingSignal; any other status fills
    // neither.
    if (WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.endingSignal = WTERMSIG(status);
    }
    run.standardOutput = ReadWholeFile(outPath);
    run.standardError = ReadWholeFile(errPath);
    std::istringstream transcript(ReadWholeFile(transcriptPath));
    for (std::string line; std::getline(transcript, line);) {
        if (line.empty()) {
            continue;
        }
        // Parses without throwing; a line that is not JSON is reported as a failure and skipped,
        // while blank lines are skipped without one.
        nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_discarded()) {
            ADD_FAILURE() << "transcript line is not JSON: " << line;
            continue;
        }
        run.transcript.push_back(std::move(event));
    }
    return run;
}

}  // namespace testsupport
