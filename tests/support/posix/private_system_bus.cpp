/*
 * Starts a private dbus-daemon as the system bus, and dbusmock services on it, as child processes,
 * and stops them in reverse order when the object goes. Spawn starts each child with its output in
 * a file, and Eventually polls until the daemon has printed its address or a service owns its bus
 * name. The daemon's address goes into DBUS_SYSTEM_BUS_ADDRESS through m_env, so the sd-bus calls
 * here, and the children started later, reach the private bus. m_ready falls to false for good
 * once any start fails.
 */
#include "tests/support/posix/private_system_bus.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/support/file_contents.h"

extern char** environ;

namespace testsupport {
namespace {

// Starts arguments[0], looked up in PATH, with the test's environment and with standard output and
// error both going to output (created with mode 0600, truncated); returns -1 when the spawn fails.
pid_t Spawn(const std::vector<std::string>& arguments, const std::filesystem::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // dup2 of 1 onto 2 makes standard error share the file just opened as standard output, so the
    // open must come first.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        // The strings outlive the spawn, so these pointers stay valid while it reads them.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // A test that started the program's platform holds back SIGTERM; the child must not inherit
    // that.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // The empty mask takes effect only with POSIX_SPAWN_SETSIGMASK set.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Opens its own connection for each check, and answers false on any failure to connect, to call or
// to read the reply.
bool NameHasOwner(const std::string& name) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) {
        return false;
    }
    sd_bus_message* reply = nullptr;
    int owned = 0;
    const bool ok = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
                                       name.c_str()) >= 0 &&
                    sd_bus_message_read(reply, "b", &owned) >= 0;
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return ok && owned != 0;
}

}  // namespace

// Makes up to 300 tries 50 ms apart, about 15 seconds, then one last check whose result is
// returned.
bool Eventually(const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

PrivateSystemBus::PrivateSystemBus(const TempFolder& folder) : m_folder(folder) {
    // A system-type bus listening on a socket under /tmp, with a default policy that lets every
    // user own names, send and receive.
    const std::filesystem::path config = folder.Write(
        "bus.conf",
        "<busconfig><type>system</type><listen>unix:tmpdir=/tmp</listen>"
        "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
        "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>");
    const std::filesystem::path address = folder.Path() / "address";
    // --print-address writes the bus address as one line to standard output, which Spawn sends to
    // the address file; the daemon is the first child.
    m_children.push_back(Spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork",
                                "--nopidfile", "--print-address"},
                               address));
    // Waiting for the newline means the whole address line has been written, not just part of it.
    m_ready = Eventually([&] { return ReadWholeFile(address).find('\n') != std::string::npos; });
    EXPECT_TRUE(m_ready) << "dbus-daemon did not start";
    std::string text = ReadWholeFile(address);
    // Keeps the text before the first line break; with none, min leaves the text whole.
    text.erase(std::min(text.find('\n'), text.size()));
    m_env.Set("DBUS_SYSTEM_BUS_ADDRESS", text);
}

PrivateSystemBus::~PrivateSystemBus() {
    // The services first, the daemon last.
    std::reverse(m_children.begin(), m_children.end());
    for (const pid_t pid : m_children) {
        // A child whose spawn failed has pid -1 and is skipped; waitpid reaps each child before
        // the next one is stopped.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
}

void PrivateSystemBus::StartMock(const std::string& templateName, const std::string& busName,
                                 const std::string& parameters) {
    const std::filesystem::path log = m_folder.Path() / (templateName + ".log");
    // Debian's own Python, which python3-dbusmock is installed for.
    std::vector<std::string> arguments = {"/usr/bin/python3", "-m", "dbusmock", "--template",
                                          templateName};
    // An empty parameters string passes no --parameters option.
    if (!parameters.empty()) {
        arguments.insert(arguments.end(), {"--parameters", parameters});
    }
    m_children.push_back(Spawn(arguments, log));
    const bool up = Eventually([&] { return NameHasOwner(busName); });
    EXPECT_TRUE(up) << "the mock " << templateName << " did not come up: " << ReadWholeFile(log);
    // One mock that fails to come up leaves Ready false even if later ones succeed.
    m_ready = m_ready && up;
}

// Uses a fresh connection for each call and closes it before returning; the value is sent as D-Bus
// type b, an int of 0 or 1.
bool PrivateSystemBus::SetBoolean(const char* busName, const char* path, const char* interface,
                                  const char* name, bool value) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) {
        return false;
    }
    const bool ok = sd_bus_set_property(bus, busName, path, interface, name, nullptr, "b",
                                        static_cast<int>(value)) >= 0;
    sd_bus_flush_close_unref(bus);
    return ok;
}

}  // namespace testsupport
