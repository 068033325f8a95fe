/*
 * Serves the kernel's user-space SCSI command ring, which lives in a shared map: a mailbox at the
 * start, the ring it places, and a data area after the ring. Each Serve re-attaches, checks every
 * entry from scan_ to the head, takes commands into fresh_ and applies abort notes. It then runs
 * each command on the drive and writes its answer at the mailbox tail. Answers fill command slots
 * in tail order and carry the command's id. A command the drive leaves unanswered waits in held_
 * until an abort note or ReleaseHeld answers it as aborted.
 */
#include "tools/tcmu_ring.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "simdrive/cdb_fields.h"

namespace tools::tcmu {
namespace {

constexpr std::uint8_t OP_WRITE_BUFFER = 0x3B;
constexpr std::uint8_t OP_VARIABLE_LENGTH = 0x7F;
constexpr std::size_t MAX_CDB_LENGTH = 16;
// The iovec array starts right after the entry header and the request fields.
constexpr std::size_t VECTORS_OFFSET = sizeof(EntryHeader) + sizeof(CommandEntry::request);

// The test is split so that offset plus length is never formed: offset 100, length 50, size 120
// fails because 50 exceeds 20.
bool Inside(std::uint64_t offset, std::uint64_t length, std::size_t size) {
    return offset <= size && length <= size - offset;
}

// lenOp holds the op in the bits OP_MASK selects and the entry length in the rest.
std::uint32_t OpOf(const EntryHeader& header) {
    return header.lenOp & OP_MASK;
}

std::uint32_t LengthOf(const EntryHeader& header) {
    return header.lenOp & ~OP_MASK;
}

}  // namespace

// The group is the top three bits of the opcode. When CdbLengthOfGroup gives no length, group 3
// (for example 0x7E) copies 12 bytes, and any other group, such as 0xC5 in group 6, copies 10.
std::size_t CommandBlockLength(std::uint8_t opcode) {
    // Where the group defines no length the kernel still copies a fixed one: 12 bytes for group 3,
    // 10 for the vendor's groups 6 and 7.
    constexpr std::size_t KERNEL_GROUP_3_LENGTH = 12;
    constexpr std::size_t KERNEL_VENDOR_GROUP_LENGTH = 10;
    return simdrive::CdbLengthOfGroup(opcode).value_or(
        (opcode >> 5) == 3 ? KERNEL_GROUP_3_LENGTH : KERNEL_VENDOR_GROUP_LENGTH);
}

bool RingServer::Attach(std::uint8_t* map, std::size_t mapSize, std::string& error) {
    if (mapSize < sizeof(Mailbox)) {
        error = "the shared map is smaller than its mailbox";
        return false;
    }
    auto* mailbox = reinterpret_cast<Mailbox*>(map);
    const std::uint32_t ringOffset = mailbox->cmdrOffset;
    const std::uint32_t ringSize = mailbox->cmdrSize;
    // The ring may not overlap the mailbox and must lie wholly inside the map.
    if (ringOffset < sizeof(Mailbox) || ringSize == 0 || !Inside(ringOffset, ringSize, mapSize)) {
        error = "the mailbox places the command ring outside the shared map";
        return false;
    }
    // Entries are read in place, so the ring must start on their alignment.
    if (ringOffset % alignof(CommandEntry) != 0) {
        error = "the mailbox places the command ring off an 8-byte boundary";
        return false;
    }
    map_ = map;
    mapSize_ = mapSize;
    mailbox_ = mailbox;
    ring_ = map + ringOffset;
    ringSize_ = ringSize;
    // Only the first attach sets scan_, from the current tail, so entries not yet answered are
    // taken. Later calls keep scan_, which runs ahead of the tail over entries already taken.
    if (!started_) {
        scan_ = std::atomic_ref<std::uint32_t>(mailbox->cmdTail).load(std::memory_order_relaxed);
        started_ = true;
    }
    return true;
}

int RingServer::Serve(std::uint8_t* map, std::size_t mapSize, std::string& error) {
    if (!Attach(map, mapSize, error)) {
        return -1;
    }
    // Acquire makes the entry bytes written before the head moved visible here.
    const std::uint32_t head =
        std::atomic_ref<std::uint32_t>(mailbox_->cmdHead).load(std::memory_order_acquire);
    // Every new entry must fit, and the entries must lead to the head, before any is acted on.
    if (head >= ringSize_) {
        error = "the ring's head points past its end";
        return -1;
    }
    // walked sums entry lengths and must stay below the ring size. Entries totalling 1024 in a
    // 1024-byte ring are refused, so the walk cannot circle back to its start.
    std::uint64_t walked = 0;
    for (std::uint32_t position = scan_; position != head;) {
        if (position >= ringSize_ || ringSize_ - position < sizeof(EntryHeader)) {
            error = "the ring's tail points past its end";
            return -1;
        }
        if (position % alignof(CommandEntry) != 0) {
            error = "the ring's tail is not on an entry boundary";
            return -1;
        }
        const auto& header = *reinterpret_cast<const EntryHeader*>(ring_ + position);
        const std::uint32_t length = LengthOf(header);
        walked += length;
        // Entries never wrap: each must end at or before the ring's end.
        if (length == 0 || length > ringSize_ - position || walked >= ringSize_) {
            error = "the ring's entries do not fit it or do not lead to its head";
            return -1;
        }
        // Answers are written over command entries, so each must have room for one.
        if (OpOf(header) == OP_CMD && length < sizeof(CommandEntry)) {
            error = "a command entry in the ring is too short for its answer";
            return -1;
        }
        // An entry ending exactly at the ring's end brings position back to 0.
        position = (position + length) % ringSize_;
    }

    // This runs only once the whole walk has passed, so a bad ring leaves scan_ unchanged and
    // nothing answered.
    written_ = 0;
    fresh_.clear();
    // An abort note met here marks only requests already taken, those earlier in fresh_ or in
    // held_.
    while (scan_ != head) {
        const std::uint32_t length = LengthOf(*reinterpret_cast<EntryHeader*>(ring_ + scan_));
        Take(scan_, length);
        scan_ = (scan_ + length) % ringSize_;
    }
    for (const Request& request : fresh_) {
        if (request.aborted) {
            Complete(request.id, STATUS_TASK_ABORTED, nullptr, 0, false, 0);
        } else {
            Execute(request);
        }
    }
    // Moves the tail over any pads and notes left after the last answer.
    SkipToCommandSlot();
    return written_;
}

// Returns the number of answers written, or 0 when the map cannot be attached.
int RingServer::ReleaseHeld(std::uint8_t* map, std::size_t mapSize) {
    std::string error;
    if (!Attach(map, mapSize, error)) {
        return 0;
    }
    written_ = 0;
    for (const Request& request : held_) {
        Complete(request.id, STATUS_TASK_ABORTED, nullptr, 0, false, 0);
    }
    held_.clear();
    SkipToCommandSlot();
    return written_;
}

void RingServer::Take(std::uint32_t position, std::uint32_t length) {
    std::uint8_t* at = ring_ + position;
    const std::uint32_t op = OpOf(*reinterpret_cast<EntryHeader*>(at));
    if (op == OP_TMR && length >= sizeof(TaskManagementEntry)) {
        const auto& note = *reinterpret_cast<const TaskManagementEntry*>(at);
        // The count is clamped to the ids that fit after the note: 6 spare bytes with commandCount
        // 10 give 3 ids. memcpy reads each id without an alignment requirement.
        const std::uint64_t count = std::min<std::uint64_t>(
            note.commandCount, (length - sizeof(TaskManagementEntry)) / sizeof(std::uint16_t));
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint16_t id;
            std::memcpy(&id, at + sizeof(TaskManagementEntry) + i * sizeof id, sizeof id);
            Abort(id);
        }
        return;
    }
    if (op != OP_CMD) {
        return;  // pads fill the ring's end
    }
    const auto& entry = *reinterpret_cast<const CommandEntry*>(at);
    Request request;
    request.id = entry.header.cmdId;
    const std::uint64_t cdbOffset = entry.request.cdbOffset;
    // When the CDB offset lies outside the map, no bytes are copied.
    if (Inside(cdbOffset, 1, mapSize_)) {
        const std::uint8_t opcode = map_[cdbOffset];
        request.cdbLength =
            opcode == OP_VARIABLE_LENGTH ? MAX_CDB_LENGTH : CommandBlockLength(opcode);
        // A CDB near the map's end is cut short: offset 4090 in a 4096-byte map with a 10-byte
        // opcode copies 6.
        request.cdbLength = std::min<std::size_t>(request.cdbLength, mapSize_ - cdbOffset);
        std::memcpy(request.cdb, map_ + cdbOffset, request.cdbLength);
    }
    const std::uint64_t dataStart = static_cast<std::uint64_t>(ring_ - map_) + ringSize_;
    const std::uint64_t count = entry.request.iovCount;
    // Only as many vectors as the entry holds after VECTORS_OFFSET may be read. A vector that
    // fails its check is still pushed, but the loop stops and Execute will not run the command.
    request.vectorsFit = count <= (length - VECTORS_OFFSET) / sizeof(IoVector);
    for (std::uint64_t i = 0; request.vectorsFit && i < count; ++i) {
        IoVector vector;
        std::memcpy(&vector, at + VECTORS_OFFSET + i * sizeof(IoVector), sizeof vector);
        // Data lies in the area after the ring; answers written over the mailbox or the ring
        // would wreck them.
        request.vectorsFit =
            vector.offset >= dataStart && Inside(vector.offset, vector.length, mapSize_);
        request.vectors.push_back(vector);
    }
    fresh_.push_back(std::move(request));
}

void RingServer::Abort(std::uint16_t id) {
    for (Request& request : fresh_) {
        if (request.id == id) {
            request.aborted = true;
            return;
        }
    }
    // Ids the kernel names but this server never held (taken by a handler before it) are left
    // alone: answering a command twice breaks the ring.
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (it->id == id) {
            held_.erase(it);
            Complete(id, STATUS_TASK_ABORTED, nullptr, 0, false, 0);
            return;
        }
    }
}

// Gathers the iovec data into one buffer, runs the command, and scatters data-in results back. Two
// vectors of 4096 and 2048 bytes make a total of 6144.
void RingServer::Execute(const Request& request) {
    std::uint64_t total = 0;
    for (const IoVector& vector : request.vectors) {
        total += vector.length;
    }
    simdrive::DriveAnswer answer;
    // The ring does not carry the direction. Of the commands the drive serves only WRITE BUFFER
    // sends data to it; any other data phase runs towards the host.
    const bool out = request.cdb[0] == OP_WRITE_BUFFER;
    // If any check fails, answer keeps its default-constructed value and is handled below like any
    // other.
    if (request.cdbLength != 0 && request.vectorsFit && total <= UINT32_MAX) {
        data_.assign(total, 0);
        // With no data to move the buffer may have no storage at all, which memcpy refuses.
        if (out && total != 0) {
            std::size_t at = 0;
            for (const IoVector& vector : request.vectors) {
                std::memcpy(data_.data() + at, map_ + vector.offset, vector.length);
                at += vector.length;
            }
        }
        simdrive::DriveCommand command;
        command.cdb = request.cdb;
        command.cdbLength = request.cdbLength;
        command.direction = total == 0 ? simdrive::DataDirection::None
                            : out      ? simdrive::DataDirection::Out
                                       : simdrive::DataDirection::In;
        command.data = data_.data();
        command.dataLength = static_cast<std::uint32_t>(total);
        answer = drive_.Execute(command);
    }
    // No answer is written for an undelivered command; it waits in held_ until an abort note or
    // ReleaseHeld completes it.
    if (!answer.delivered) {
        held_.push_back(request);
        return;
    }
    // Only transferred bytes are scattered, vector by vector: 5000 bytes over vectors of 4096 and
    // 2048 fill 4096 and then 904.
    if (!out && total != 0) {
        std::size_t left = answer.transferred;
        std::size_t at = 0;
        for (const IoVector& vector : request.vectors) {
            const std::size_t part = std::min<std::size_t>(left, vector.length);
            std::memcpy(map_ + vector.offset, data_.data() + at, part);
            at += part;
            left -= part;
        }
    }
    // The read length is reported only when the mailbox advertises that capability.
    const bool shortRead =
        !out && answer.transferred < total && (mailbox_->flags & MAILBOX_FLAG_CAP_READ_LEN) != 0;
    Complete(request.id, answer.status, answer.sense, answer.senseLength, shortRead,
             answer.transferred);
}

// Advances the tail over non-command entries until it meets a command entry or reaches scan_; the
// release store publishes earlier answers before the tail moves.
void RingServer::SkipToCommandSlot() {
    std::atomic_ref<std::uint32_t> tail(mailbox_->cmdTail);
    std::uint32_t position = tail.load(std::memory_order_relaxed);
    while (position != scan_ && OpOf(*reinterpret_cast<EntryHeader*>(ring_ + position)) != OP_CMD) {
        position =
            (position + LengthOf(*reinterpret_cast<EntryHeader*>(ring_ + position))) % ringSize_;
    }
    tail.store(position, std::memory_order_release);
}

// The answer overwrites the first command slot at the tail, whichever command it came from; cmdId
// tells the kernel which command it answers.
void RingServer::Complete(std::uint16_t id, std::uint8_t status, const std::uint8_t* sense,
                          std::size_t senseLength, bool setReadLength, std::uint32_t readLength) {
    // Answers never outnumber the commands taken, so a command slot lies between tail and scan.
    SkipToCommandSlot();
    std::atomic_ref<std::uint32_t> tail(mailbox_->cmdTail);
    const std::uint32_t position = tail.load(std::memory_order_relaxed);
    auto& entry = *reinterpret_cast<CommandEntry*>(ring_ + position);
    entry.header.cmdId = id;
    entry.header.uflags = setReadLength ? UFLAG_READ_LEN : 0;
    // The whole response is zeroed first, so shorter sense and an unset read length leave no bytes
    // from the command.
    std::memset(&entry.response, 0, sizeof entry.response);
    entry.response.scsiStatus = status;
    entry.response.readLength = setReadLength ? readLength : 0;
    if (senseLength != 0) {
        std::memcpy(entry.response.sense, sense, std::min(senseLength, SENSE_BUFFER_SIZE));
    }
    // lenOp is left untouched, so LengthOf still gives the slot's own length and the tail steps
    // exactly over it.
    tail.store((position + LengthOf(entry.header)) % ringSize_, std::memory_order_release);
    ++written_;
}

}  // namespace tools::tcmu
