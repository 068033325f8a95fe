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
constexpr std::uint32_t OP_TMR = 2;
constexpr std::uint8_t UFLAG_READ_LEN = 0x2;
constexpr std::size_t SENSE_BUFFER_SIZE = 96;
constexpr std::uint8_t STATUS_TASK_ABORTED = 0x40;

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

// The kernel's note that it gave up on commands still in the ring (their host timed out).
struct TaskManagementEntry {
    EntryHeader header;
    std::uint8_t type;
    std::uint8_t pad0;
    std::uint16_t pad1;
    std::uint32_t commandCount;
    std::uint64_t pad2;
    std::uint64_t pad3;
    // commandCount 16-bit command ids follow
};
static_assert(sizeof(TaskManagementEntry) == 32);
static_assert(offsetof(TaskManagementEntry, commandCount) == 12);

// The length of a command block by the group of its operation code, as the kernel cuts it.
std::size_t CommandBlockLength(std::uint8_t opcode);

// Answers the commands in the ring of map (mapSize bytes, mailbox at its start) with drive. A
// command that the drive leaves unanswered (silent, transport fault) stays unanswered, as on a
// real link: the host times it out, and the kernel's note of that releases it. Answers go into
// the ring in the order they are given, each naming its command, and the tail moves past them;
// the caller tells the kernel afterwards. Not thread-safe; the map must stay mapped meanwhile.
class RingServer {
  public:
    explicit RingServer(simdrive::SimulatedDrive& drive) : drive_(drive) {}

    // Takes the commands that came since the last call and answers what can be answered.
    // Returns the answers written, or -1 with error set when the mailbox does not describe a
    // ring inside the map or an entry does not fit it (nothing is answered then).
    int Serve(std::uint8_t* map, std::size_t mapSize, std::string& error);

    // Ends every command still held with TASK ABORTED, so that the ring is whole for the next
    // handler. Returns the answers written.
    int ReleaseHeld(std::uint8_t* map, std::size_t mapSize);

    std::size_t HeldCount() const { return held_.size(); }

  private:
    struct Request {
        std::uint16_t id = 0;
        std::uint8_t cdb[16] = {};
        std::size_t cdbLength = 0;  // 0: the block lies outside the map
        std::vector<IoVector> vectors;
        bool vectorsFit = true;
        bool aborted = false;
    };

    bool Attach(std::uint8_t* map, std::size_t mapSize, std::string& error);
    void Take(std::uint32_t position, std::uint32_t length);
    void Abort(std::uint16_t id);
    void Execute(const Request& request);
    // Writes one answer into the first command slot at the tail and moves the tail past it.
    void Complete(std::uint16_t id, std::uint8_t status, const std::uint8_t* sense,
                  std::size_t senseLength, bool setReadLength, std::uint32_t readLength);
    // Moves the tail past pads and notes that need no answer.
    void SkipToCommandSlot();

    simdrive::SimulatedDrive& drive_;
    std::uint8_t* map_ = nullptr;
    std::size_t mapSize_ = 0;
    Mailbox* mailbox_ = nullptr;
    std::uint8_t* ring_ = nullptr;
    std::uint32_t ringSize_ = 0;
    bool started_ = false;
    std::uint32_t scan_ = 0;  // ring position up to which requests have been taken
    int written_ = 0;
    std::vector<Request> fresh_;
    std::vector<Request> held_;
    std::vector<std::uint8_t> data_;
};

}  // namespace tools::tcmu
