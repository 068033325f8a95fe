/*
 * Builds the headless window backend from environment variables. The scripted person's actions
 * come from a script file that is read and checked whole up front, or else from standard input.
 * The transcript goes to an optional file. All configuration is checked before anything is
 * installed, so on an error nothing is set and the caller gets one line. The terminal view and
 * refusals go to the process's standard output and error, which are shared without being owned.
 */
#include "platform/headless/headless_toolkit.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/headless/headless_backend.h"

namespace platform {
namespace {

// An unset variable and an empty one both read as "", which the callers treat alike as unset.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The process's standard streams, shared without being owned.
template <class Stream>
std::shared_ptr<Stream> Unowned(Stream& stream) {
    // The deleter does nothing, so dropping the last shared pointer never deletes a standard
    // stream, whose lifetime is the process's.
    return std::shared_ptr<Stream>(&stream, [](Stream*) {});
}

bool ReadScript(const std::string& path, std::vector<headless::Action>& actions,
                std::string& error) {
    std::error_code ignored;
    // A folder is refused with its own message before any open or read is tried.
    if (std::filesystem::is_directory(path, ignored)) {
        error = "VELM_SCRIPT: cannot read " + path + ": it is a folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) {
        text << in.rdbuf();
    }
    if (!in || in.bad()) {
        error = "VELM_SCRIPT: cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string fault;
    if (!headless::ParseScript(text.str(), actions, fault)) {
        error = "VELM_SCRIPT, " + fault + " (in " + path + ")";
        return false;
    }
    return true;
}

}  // namespace

bool InstallHeadlessToolkit(std::string& error) {
    // Everything is checked before the transcript is created and standard input is read.
    const std::string scriptPath = Variable("VELM_SCRIPT");
    std::vector<headless::Action> script;
    if (!scriptPath.empty() && !ReadScript(scriptPath, script, error)) {
        return false;
    }
    headless::HeadlessOutputs outputs;
    const std::string transcriptPath = Variable("VELM_TRANSCRIPT");
    if (!transcriptPath.empty()) {
        auto file =
            std::make_shared<std::ofstream>(transcriptPath, std::ios::binary | std::ios::trunc);
        // The trunc flag empties an existing transcript file, so this happens only after the
        // script has passed its checks.
        if (!*file) {
            error = "VELM_TRANSCRIPT: cannot write " + transcriptPath + ": " + std::strerror(errno);
            return false;
        }
        outputs.transcript = file;
    }
    outputs.view = Unowned<std::ostream>(std::cout);
    outputs.errors = Unowned<std::ostream>(std::cerr);
    std::unique_ptr<headless::ActionSource> actions =
        scriptPath.empty()
            ? headless::MakeStreamActions(Unowned<std::istream>(std::cin), outputs.errors)
            : headless::MakeScriptActions(std::move(script));
    SetWindowBackend(std::make_unique<headless::HeadlessBackend>(std::move(actions), outputs));
    return true;
}

}  // namespace platform
