#pragma once
// Serves a simulated drive to the Linux kernel's SCSI target through the command ring of a
// user-space backstore (TCMU): the ring lives in memory shared with the kernel through a uio
// device. The kernel's own header does not compile as C++, so the few structures used are written
// out here and pinned to the kernel's layout.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "simdrive/simulated_drive.h"

namespace tools::tcmu {

constexpr std::uint16_t MAILBOX_FLAG_CAP_READ_LEN = 1 << 1;
constexpr std::uint32_t OP_MASK = 0x7;
constexpr std::uint32_t OP_PAD = 0;
constexpr std::uint32_t OP_CMD = 1;
constexpr std::uint8_t UFLAG_READ_LEN = 0x2;
constexpr std::size_t SENSE_BUFFER_SIZE = 96;

struct Mailbox {
    std::uint16_t version;
    std::uint16_t flags;
    std::uint32_t cmdrOffset;  // from the start of the map to the command ring
    std::uint32_t cmdrSize;
    std::uint32_t cmdHead;  // written by the kernel
    std::uint8_t reserved[48];
    std::uint32_t cmdTail;  // written by us, on a cache line of its own
};
static_assert(offsetof(Mailbox, cmdHead) == 12);
static_assert(offsetof(Mailbox, cmdTail) == 64);

struct EntryHeader {
    std::uint32_t lenOp;  // entry length (a multiple of 8) | operation
    std::uint16_t cmdId;
    std::uint8_t kflags;
    std::uint8_t uflags;
};
static_assert(sizeof(EntryHeader) == 8);

struct IoVector {
    std::uint64_t offset;  // from the start of the map
    std::uint64_t length;
};
static_assert(sizeof(IoVector) == 16);

// A command as the kernel writes it; the answer is written over the same bytes.
struct CommandEntry {
    EntryHeader header;
    union {
        struct {
            std::uint32_t iovCount;
            std::uint32_t iovBidiCount;
            std::uint32_t iovDifCount;
            std::uint32_t pad0;
            std::uint64_t cdbOffset;  // from the start of the map
            std::uint64_t pad1;
            std::uint64_t pad2;
            // iovCount IoVector records follow
        } request;
        struct {
            std::uint8_t scsiStatus;
            std::uint8_t pad0;
            std::uint16_t pad1;
            std::uint32_t readLength;
            std::uint8_t sense[SENSE_BUFFER_SIZE];
        } response;
    };
};
static_assert(sizeof(CommandEntry) == 112);
static_assert(offsetof(CommandEntry, request.cdbOffset) == 24);
static_assert(sizeof(CommandEntry::request) == 40);  // the vectors start at byte 48
static_assert(offsetof(CommandEntry, response.readLength) == 12);
static_assert(offsetof(CommandEntry, response.sense) == 16);

// The length of a command block by the group of its operation code, as the kernel cuts it.
std::size_t CommandBlockLength(std::uint8_t opcode);

// Answers every command that waits in the ring of map (mapSize bytes, mailbox at its start) with
// drive, and moves the tail past it. The caller tells the kernel afterwards. A command that the
// drive does not answer at all (silent, transport fault) gets BUSY: the ring has no way to say
// "no answer". Not thread-safe; the map must stay mapped during the call.
class RingServer {
  public:
    explicit RingServer(simdrive::SimulatedDrive& drive) : drive_(drive) {}

    // Commands answered, or -1 with error set when the mailbox does not describe a ring inside
    // the map (nothing is touched then).
    int Serve(std::uint8_t* map, std::size_t mapSize, std::string& error);

  private:
    void Answer(std::uint8_t* map, std::size_t mapSize, CommandEntry& entry, std::size_t entrySpace,
                bool reportsReadLength);

    simdrive::SimulatedDrive& drive_;
    std::vector<IoVector> vectors_;
    std::vector<std::uint8_t> data_;
};

}  // namespace tools::tcmu
