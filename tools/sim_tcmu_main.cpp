// sim-tcmu: puts a simulated drive behind the kernel's user-space SCSI backstore, so that the
// kernel's own SCSI stack (sr, sg) sees it as a real drive. Runs until SIGTERM or SIGINT, then
// ends the commands it still holds, so that another handler can take over the ring.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "simdrive/command_log.h"
#include "simdrive/drive_profile.h"
#include "simdrive/simulated_drive.h"
#include "tools/tcmu_ring.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void Stop(int) {
    g_stop = 1;
}

constexpr const char* USAGE = "usage: sim-tcmu /dev/uioN PROFILE.json COMMAND-LOG\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "sim-tcmu: %s\n", message.c_str());
    return 1;
}

// The size of the uio device's first map, which sysfs gives in hex.
bool MapSize(const std::string& uioPath, std::size_t& size) {
    const std::string name = uioPath.substr(uioPath.find_last_of('/') + 1);
    std::ifstream file("/sys/class/uio/" + name + "/maps/map0/size");
    unsigned long long value = 0;
    if (!(file >> std::hex >> value) || value == 0) {
        return false;
    }
    size = static_cast<std::size_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const std::string uioPath = argv[1];
    simdrive::DriveProfile profile;
    std::string error;
    if (!simdrive::LoadDriveProfile(argv[2], profile, error)) {
        return Fail(error);
    }
    const auto start = std::chrono::steady_clock::now();
    auto clock = [start] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count());
    };
    std::unique_ptr<simdrive::SimulatedDrive> drive =
        simdrive::SimulatedDrive::Create(profile, clock, error);
    if (!drive) {
        return Fail(error);
    }
    std::FILE* log = std::fopen(argv[3], "a");
    if (log == nullptr) {
        return Fail(std::string(argv[3]) + ": " + std::strerror(errno));
    }
    std::size_t mapSize = 0;
    if (!MapSize(uioPath, mapSize)) {
        return Fail(uioPath + ": no map size in sysfs");
    }
    const int fd = open(uioPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return Fail(uioPath + ": " + std::strerror(errno));
    }
    void* map = mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        return Fail(uioPath + ": mmap: " + std::strerror(errno));
    }
    std::printf("sim-tcmu: serving %s on %s\n", argv[2], uioPath.c_str());
    std::fflush(stdout);

    // The stop signals are let through only while waiting, so that none is missed.
    struct sigaction action {};
    action.sa_handler = Stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigset_t stopSignals;
    sigset_t waiting;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, &waiting);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGINT);

    auto* bytes = static_cast<std::uint8_t*>(map);
    tools::tcmu::RingServer server(*drive);
    std::uint32_t count = 1;
    while (!g_stop) {
        const int answered = server.Serve(bytes, mapSize, error);
        if (answered < 0) {
            return Fail(uioPath + ": " + error);
        }
        for (const simdrive::CommandRecord& record : drive->Log().Records()) {
            std::fprintf(log, "%s\n", simdrive::FormatCommandRecord(record).c_str());
        }
        drive->Log().Clear();
        std::fflush(log);
        if (const std::string stateError = drive->TakeStateError(); !stateError.empty()) {
            std::fprintf(stderr, "sim-tcmu: %s\n", stateError.c_str());
        }
        // Writing tells the kernel that answers wait; reading takes the news of new commands.
        if (answered > 0 && write(fd, &count, sizeof count) != sizeof count) {
            return Fail(uioPath + ": " + std::strerror(errno));
        }
        pollfd ready{fd, POLLIN, 0};
        if (ppoll(&ready, 1, nullptr, &waiting) > 0 &&
            read(fd, &count, sizeof count) != sizeof count) {
            return Fail(uioPath + ": " + std::strerror(errno));
        }
    }
    if (server.ReleaseHeld(bytes, mapSize) > 0 && write(fd, &count, sizeof count) != sizeof count) {
        return Fail(uioPath + ": " + std::strerror(errno));
    }
    return 0;
}
