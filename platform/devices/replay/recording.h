#pragma once
// A recording (the device trace) read back for a replay: its first line, and each drive's events
// in the order they happened, one stream per drive letter.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::devices::replay {

enum class EventKind { Open, Close, MediaChange, Capabilities, Address, Command, Gone, Reopen };

// One recorded drive event: what the program asked, then what it got.
struct RecordedEvent {
    int line = 0;  // in the file, from 1
    EventKind kind = EventKind::Open;
    // Asked.
    std::uint32_t access = 0;       // open
    std::uint8_t byte = 0;          // media-change control
    std::vector<std::uint8_t> cdb;  // command
    bool in = false;
    std::uint32_t length = 0;
    std::string sha256;  // hex of the data sent; empty when none was sent
    // Answered.
    bool ok = false;
    std::uint32_t err = 0;
    std::vector<std::uint8_t> record;  // capabilities, address
    std::uint8_t status = 0;
    std::vector<std::uint8_t> sense;
    std::uint32_t moved = 0;
    std::vector<std::uint8_t> reply;
    std::uint64_t ms = 0;  // reopen: how long the search took
    std::string path;      // reopen: where the drive was found again ("" for the same place)
};

struct Recording {
    int version = 0;
    std::string program;
    std::string system;
    std::string drives;  // the letters that had a drive behind them, A to Z
    // By letter; letters without a drive hold the opens that failed there. The events of a handle
    // whose drive was not found again after it left the system are not in any stream: the
    // program answers them itself, as it did when recording.
    std::map<char, std::vector<RecordedEvent>> streams;
};

// Reads a recording's text; false with "line N: ..." when it is not one this program can replay.
bool ParseRecording(std::string_view text, Recording& recording, std::string& error);

// What an event asks, as a divergence names it: "open access 0xc0000000",
// "cmd cdb 3b07... out 32768 sha256 1ad8...", "close".
std::string DescribeRequest(const RecordedEvent& event);

}  // namespace platform::devices::replay
