/*
 * Keeps the most recent command records in a fixed ring, overwriting the oldest once the ring is
 * full. Records returns them oldest first, and FormatCommandRecord renders one record as a single
 * text line.
 */
#include "simdrive/command_log.h"

#include <cstdio>

#include "simdrive/json_fields.h"

namespace simdrive {

// A zero capacity is raised to 1, so the modulo in Add never divides by zero.
CommandLog::CommandLog(std::size_t capacity) : ring_(capacity == 0 ? 1 : capacity) {}

void CommandLog::Add(const CommandRecord& record) {
    ring_[next_] = record;
    next_ = (next_ + 1) % ring_.size();
    if (size_ < ring_.size()) {
        ++size_;
    }
}

std::vector<CommandRecord> CommandLog::Records() const {
    std::vector<CommandRecord> records;
    records.reserve(size_);
    // The oldest record sits size_ slots behind next_. With capacity 4 after 6 adds, next_ is 2
    // and size_ is 4, so reading starts at slot (2 + 4 - 4) % 4 = 2.
    const std::size_t first = (next_ + ring_.size() - size_) % ring_.size();
    for (std::size_t i = 0; i < size_; ++i) {
        records.push_back(ring_[(first + i) % ring_.size()]);
    }
    return records;
}

void CommandLog::Clear() {
    // Only the counters reset; the old records stay in the ring until overwritten, but Records no
    // longer returns them.
    next_ = 0;
    size_ = 0;
}

std::string FormatCommandRecord(const CommandRecord& record) {
    // Indexed by the direction's value, which must be 0, 1 or 2.
    static const char* directions[] = {"none", "in", "out"};
    std::string line = "t=" + std::to_string(record.timeMs) + " " +
                       HexText(record.cdb, record.cdbLength) + " " +
                       directions[static_cast<int>(record.direction)] + " " +
                       std::to_string(record.dataLength) + " -> ";
    char detail[96];
    // The outcome is chosen in this order: no answer first, then good status with the byte count
    // and CRC, then a failing status without sense or with it.
    if (!record.delivered) {
        line += "no answer";
    } else if (record.status == 0) {
        std::snprintf(detail, sizeof detail, "good %u crc=%08x", record.transferred, record.crc32);
        line += detail;
    } else if (record.senseLength == 0) {
        std::snprintf(detail, sizeof detail, "status %02x, no sense", record.status);
        line += detail;
    } else {
        std::snprintf(detail, sizeof detail, "status %02x sense %02x/%02x/%02x", record.status,
                      record.sense.key, record.sense.asc, record.sense.ascq);
        line += detail;
    }
    if (record.note[0] != '\0') {
        line += std::string(" (") + record.note + ")";
    }
    return line;
}

}  // namespace simdrive
