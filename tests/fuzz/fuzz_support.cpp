/*
 * Gives the fuzz targets a scratch folder for each process, a clock that moves on at every
 * reading, and a fixed session of drive commands. RunUpdateCommands walks the command table in
 * order. For each command it builds a data buffer of filler with the payload over its start, sends
 * the buffer to the drive, and aborts when an answer passes its limits.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {
namespace {

struct Command {
    std::vector<std::uint8_t> cdb;
    simdrive::DataDirection direction;
    std::uint32_t length;
    std::string_view payload;  // the data's first bytes
};

constexpr std::string_view MODE_SWITCH_PAYLOAD = "HALVERN MRX-K910";

const std::vector<Command>& UpdateCommands() {
    using simdrive::DataDirection;
    // Built on the first call and kept. The entries run in the session's order, and the two
    // identical entries send the same mode switch twice.
    static const std::vector<Command> commands = {
        {{0x12, 0, 0, 0, 0x60, 0}, DataDirection::In, 0x60, ""},
        {{0x00, 0, 0, 0, 0, 0}, DataDirection::None, 0, ""},
        {{0x3C, 0x02, 0xF1, 0, 0, 0, 0, 0, 0x30, 0}, DataDirection::In, 0x30, ""},
        {{0x3B, 0x04, 0xFF, 0, 0, 0, 0, 0x01, 0, 0},
         DataDirection::Out,
         0x100,
         MODE_SWITCH_PAYLOAD},
        {{0x3B, 0x07, 0xF0, 0, 0, 0, 0, 0x02, 0, 0}, DataDirection::Out, 0x200, ""},
        {{0x3B, 0x07, 0xFE, 0, 0, 0, 0, 0x02, 0, 0}, DataDirection::Out, 0x200, ""},
        {{0x3B, 0x04, 0xFF, 0, 0, 0, 0, 0x01, 0, 0},
         DataDirection::Out,
         0x100,
         MODE_SWITCH_PAYLOAD},
        {{0x12, 0, 0, 0, 0xFF, 0}, DataDirection::In, 0xFF, ""},
    };
    return commands;
}

}  // namespace

const std::filesystem::path& ScratchFolder() {
    // Runs once per process. A folder left by an earlier process with the same id is removed
    // before the folder is created again, so it starts empty.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("velm_fuzz_" + std::to_string(getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return path;
    }();
    return folder;
}

simdrive::DriveClock SteppingClock() {
    auto now = std::make_shared<std::uint64_t>(0);
    // Copies of the returned callable share one counter through the shared pointer. Readings go
    // 1000, 2000, 3000 and so on, whichever copy is called.
    return [now] { return *now += 1000; };
}

void RunUpdateCommands(simdrive::SimulatedDrive& drive) {
    std::vector<std::uint8_t> data;
    for (const Command& command : UpdateCommands()) {
        // The buffer is reused, so every byte is reset to the filler before the payload overwrites
        // its start. With a zero length both are empty and nothing is copied.
        data.assign(command.length, 0xA5);
        std::copy(command.payload.begin(), command.payload.end(), data.begin());
        simdrive::DriveCommand sent;
        sent.cdb = command.cdb.data();
        sent.cdbLength = command.cdb.size();
        sent.direction = command.direction;
        sent.data = data.data();
        sent.dataLength = command.length;
        const simdrive::DriveAnswer answer = drive.Execute(sent);
        // Aborting makes the fuzzer keep the input. The drive may not claim more bytes than the
        // buffer holds, or more sense than the fixed sense size.
        if (answer.transferred > command.length ||
            answer.senseLength > simdrive::FIXED_SENSE_SIZE) {
            std::abort();
        }
    }
}

}  // namespace fuzzsupport
