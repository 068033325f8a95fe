#include "tools/tcmu_ring.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tools::tcmu {
namespace {

constexpr std::uint8_t STATUS_BUSY = 0x08;
constexpr std::uint8_t OP_WRITE_BUFFER = 0x3B;
constexpr std::uint8_t OP_VARIABLE_LENGTH = 0x7F;
constexpr std::size_t MAX_CDB_LENGTH = 16;
constexpr std::size_t VECTORS_OFFSET = sizeof(EntryHeader) + sizeof(CommandEntry::request);

bool Inside(std::uint64_t offset, std::uint64_t length, std::size_t size) {
    return offset <= size && length <= size - offset;
}

}  // namespace

std::size_t CommandBlockLength(std::uint8_t opcode) {
    static constexpr std::size_t byGroup[8] = {6, 10, 10, 12, 16, 12, 10, 10};
    return byGroup[opcode >> 5];
}

int RingServer::Serve(std::uint8_t* map, std::size_t mapSize, std::string& error) {
    if (mapSize < sizeof(Mailbox)) {
        error = "the shared map is smaller than its mailbox";
        return -1;
    }
    auto* mailbox = reinterpret_cast<Mailbox*>(map);
    const std::uint32_t ringOffset = mailbox->cmdrOffset;
    const std::uint32_t ringSize = mailbox->cmdrSize;
    if (ringOffset < sizeof(Mailbox) || ringSize == 0 || !Inside(ringOffset, ringSize, mapSize)) {
        error = "the mailbox places the command ring outside the shared map";
        return -1;
    }
    const bool reportsReadLength = (mailbox->flags & MAILBOX_FLAG_CAP_READ_LEN) != 0;
    std::uint8_t* ring = map + ringOffset;
    std::atomic_ref<std::uint32_t> head(mailbox->cmdHead);
    std::atomic_ref<std::uint32_t> tail(mailbox->cmdTail);

    int answered = 0;
    std::uint32_t position = tail.load(std::memory_order_relaxed);
    while (position != head.load(std::memory_order_acquire)) {
        if (position >= ringSize || ringSize - position < sizeof(EntryHeader)) {
            error = "the ring's tail points past its end";
            return -1;
        }
        auto* header = reinterpret_cast<EntryHeader*>(ring + position);
        const std::uint32_t length = header->lenOp & ~OP_MASK;
        if (length == 0 || length > ringSize - position) {
            error = "a ring entry has a length that does not fit the ring";
            return -1;
        }
        // Pads fill the ring's end; task-management notes need no answer from a drive.
        if ((header->lenOp & OP_MASK) == OP_CMD && length >= sizeof(CommandEntry)) {
            Answer(map, mapSize, *reinterpret_cast<CommandEntry*>(header), length,
                   reportsReadLength);
            ++answered;
        }
        position = (position + length) % ringSize;
        tail.store(position, std::memory_order_release);
    }
    return answered;
}

void RingServer::Answer(std::uint8_t* map, std::size_t mapSize, CommandEntry& entry,
                        std::size_t entrySpace, bool reportsReadLength) {
    // The answer overwrites the request: take the command block and the vectors out first.
    std::uint8_t cdb[MAX_CDB_LENGTH] = {};
    std::size_t cdbLength = 0;
    const std::uint64_t cdbOffset = entry.request.cdbOffset;
    if (Inside(cdbOffset, 1, mapSize)) {
        const std::uint8_t opcode = map[cdbOffset];
        cdbLength = opcode == OP_VARIABLE_LENGTH ? MAX_CDB_LENGTH : CommandBlockLength(opcode);
        cdbLength = std::min<std::size_t>(cdbLength, mapSize - cdbOffset);
        std::memcpy(cdb, map + cdbOffset, cdbLength);
    }
    const std::uint64_t iovCount = entry.request.iovCount;
    vectors_.clear();
    bool vectorsFit = iovCount <= (entrySpace - VECTORS_OFFSET) / sizeof(IoVector);
    std::uint64_t total = 0;
    if (vectorsFit) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(&entry) + VECTORS_OFFSET;
        for (std::uint64_t i = 0; i < iovCount; ++i) {
            IoVector vector;
            std::memcpy(&vector, first + i * sizeof(IoVector), sizeof vector);
            vectorsFit = vectorsFit && Inside(vector.offset, vector.length, mapSize);
            total += vector.length;
            vectors_.push_back(vector);
        }
    }

    simdrive::DriveAnswer answer;
    if (cdbLength != 0 && vectorsFit && total <= UINT32_MAX) {
        // The ring does not carry the direction. Of the commands the drive serves only WRITE
        // BUFFER sends data to it; any other data phase runs towards the host.
        const bool out = cdb[0] == OP_WRITE_BUFFER;
        data_.assign(total, 0);
        if (out) {
            std::size_t at = 0;
            for (const IoVector& vector : vectors_) {
                std::memcpy(data_.data() + at, map + vector.offset, vector.length);
                at += vector.length;
            }
        }
        simdrive::DriveCommand command;
        command.cdb = cdb;
        command.cdbLength = cdbLength;
        command.direction = total == 0 ? simdrive::DataDirection::None
                            : out      ? simdrive::DataDirection::Out
                                       : simdrive::DataDirection::In;
        command.data = data_.data();
        command.dataLength = static_cast<std::uint32_t>(total);
        answer = drive_.Execute(command);
        if (answer.delivered && !out) {
            std::size_t left = answer.transferred;
            std::size_t at = 0;
            for (const IoVector& vector : vectors_) {
                const std::size_t part = std::min<std::size_t>(left, vector.length);
                std::memcpy(map + vector.offset, data_.data() + at, part);
                at += part;
                left -= part;
            }
        }
    }

    std::memset(&entry.response, 0, sizeof entry.response);
    entry.header.uflags = 0;
    if (!answer.delivered) {
        entry.response.scsiStatus = STATUS_BUSY;
        return;
    }
    entry.response.scsiStatus = answer.status;
    std::memcpy(entry.response.sense, answer.sense, answer.senseLength);
    const bool dataIn = cdb[0] != OP_WRITE_BUFFER && total != 0;
    if (dataIn && answer.transferred < total && reportsReadLength) {
        entry.header.uflags |= UFLAG_READ_LEN;
        entry.response.readLength = answer.transferred;
    }
}

}  // namespace tools::tcmu
