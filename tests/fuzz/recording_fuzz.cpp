// A recording (the device trace) read back for a replay: any text is read into drive streams or
// refused with one line naming where; every event read can be named in a divergence.

#include <cstdlib>
#include <string>

#include "platform/devices/replay/recording.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::devices::replay;
    Recording recording;
    std::string error;
    if (!ParseRecording(fuzzsupport::AsText(data, size), recording, error)) {
        if (!error.starts_with("line ") && !error.starts_with("empty")) {
            std::abort();
        }
        return 0;
    }
    for (const auto& [letter, events] : recording.streams) {
        for (const RecordedEvent& event : events) {
            if (letter < 'A' || letter > 'Z' || event.line < 2 || DescribeRequest(event).empty() ||
                (event.in && event.reply.size() != event.moved) || event.moved > event.length) {
                std::abort();
            }
        }
    }
    return 0;
}
