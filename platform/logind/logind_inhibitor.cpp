#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/native/shutdown_block.h"

namespace platform::native {
namespace {

// logind answers at once; a bus that hangs must not hold the update for the library's 25 s.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;

// The inhibitor lock lasts as long as this descriptor is open; -1 when none is held.
int g_lockFd = -1;

std::string ErrorText(const sd_bus_error& error, int result) {
    if (sd_bus_error_is_set(&error) && error.message != nullptr) {
        return error.message;
    }
    return std::strerror(-result);
}

}  // namespace

bool BlockSleepAndShutdown(const std::string& reason, std::string& why) {
    sd_bus* bus = nullptr;
    int result = sd_bus_open_system(&bus);
    if (result < 0) {
        why = std::string("no system bus (") + std::strerror(-result) + ")";
        return false;
    }
    sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    result = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss",
                                "shutdown:sleep:idle", "velmtool", reason.c_str(), "block");
    int fd = -1;
    if (result >= 0) {
        result = sd_bus_message_read(reply, "h", &fd);
    }
    if (result >= 0) {
        // The reply owns the descriptor it carries: a copy of ours outlives it.
        fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        result = fd < 0 ? -errno : result;
    }
    if (result < 0) {
        why = "logind: " + ErrorText(error, result);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    // Only the descriptor is kept: a connection held open for the whole update would cost memory
    // and answer nothing.
    sd_bus_flush_close_unref(bus);
    g_lockFd = fd;
    return fd >= 0;
}

void UnblockSleepAndShutdown() {
    if (g_lockFd >= 0) {
        close(g_lockFd);
        g_lockFd = -1;
    }
}

}  // namespace platform::native
