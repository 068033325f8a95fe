#pragma once
// The drive's own record of what came and what it answered, for tests and for printing. Its room
// is taken once, so that logging a command allocates nothing; past that room the oldest records
// give way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "simdrive/sense_data.h"

namespace simdrive {

enum class DataDirection { None, In, Out };

struct CommandRecord {
    std::uint64_t timeMs = 0;  // the drive's clock when the command came
    std::uint8_t cdb[16] = {};
    std::uint8_t cdbLength = 0;
    DataDirection direction = DataDirection::None;
    std::uint32_t dataLength = 0;  // bytes the host offered or asked for
    bool delivered = false;        // false: the command never got an answer (silent, fault)
    std::uint8_t status = 0;
    std::uint8_t senseLength = 0;
    SenseTriple sense;              // bytes 2, 12, 13 when senseLength is not 0
    std::uint32_t transferred = 0;  // bytes moved
    std::uint32_t crc32 = 0;        // over the bytes moved
    const char* note = "";          // what the drive did beyond answering, e.g. "commit: firmware"
};

class CommandLog {
  public:
    explicit CommandLog(std::size_t capacity = 4096);
    void Add(const CommandRecord& record);
    // Oldest first.
    std::vector<CommandRecord> Records() const;
    void Clear();

  private:
    std::vector<CommandRecord> ring_;
    std::size_t next_ = 0;
    std::size_t size_ = 0;
};

// One line: "t=3000 3b07f00000000000800000 out 32768 -> good 32768 crc=1a2b3c4d (staged)".
std::string FormatCommandRecord(const CommandRecord& record);

}  // namespace simdrive
