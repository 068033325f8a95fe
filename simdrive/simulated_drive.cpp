/*
 * Executes host commands against the modelled drive. Execute logs each command and then stays
 * silent, applies a matching fault rule, or passes the command to Respond, which screens it and
 * hands it to one handler per opcode. WRITE BUFFER pieces land in the normal_ or kernel_ Stage. A
 * completed kernel stage triggers RestartKernel at once, while a staged normal image waits for the
 * next mode switch, which Commit turns into a new revision or kernel-only mode. Both paths record
 * the image summary, clear the stages through Restart and save the durable state with Persist; a
 * failed save turns the answer into a check condition.
 */
#include "simdrive/simulated_drive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace simdrive {
namespace {

// SCSI status byte CHECK CONDITION; status 0 (the default) is GOOD.
constexpr std::uint8_t STATUS_CHECK_CONDITION = 0x02;
// The largest value, so std::min never picks it: transfers go uncapped unless a Short fault rule
// gives a real limit.
constexpr std::uint32_t NO_LIMIT = std::numeric_limits<std::uint32_t>::max();

// Sets only status and sense. Callers set delivered themselves, and Respond sets it before any of
// its checks.
void Check(DriveAnswer& answer, const SenseTriple& sense) {
    answer.status = STATUS_CHECK_CONDITION;
    WriteFixedSense(sense, answer.sense);
    answer.senseLength = FIXED_SENSE_SIZE;
}

// Moves an answer to the host: no more than the drive has, the command allows, the host's buffer
// holds and a fault lets through; the rest of the host's buffer stays as it was.
void SendIn(const DriveCommand& command, const std::uint8_t* source, std::uint32_t available,
            std::uint32_t allocation, std::uint32_t limit, DriveAnswer& answer) {
    // Example: the drive has 36 bytes, the CDB allows 255, the buffer holds 96 and a Short rule
    // limits to 8, so 8 bytes are copied.
    const std::uint32_t length = std::min({available, allocation, command.dataLength, limit});
    // With no buffer or nothing to send, transferred stays 0 and the answer still has good status.
    if (command.data != nullptr && length != 0) {
        std::memcpy(command.data, source, length);
        answer.transferred = length;
    }
}

// Only counts the bytes taken from the host; callers read them from command.data themselves.
std::uint32_t ReceiveOut(const DriveCommand& command, std::uint32_t wanted, std::uint32_t limit) {
    return command.data == nullptr ? 0 : std::min({wanted, command.dataLength, limit});
}

// TEST UNIT READY and unknown opcodes get None, so Respond applies no direction check to them.
DataDirection DirectionOf(std::uint8_t opcode) {
    switch (opcode) {
        case OP_INQUIRY:
        case OP_READ_BUFFER:
            return DataDirection::In;
        case OP_WRITE_BUFFER:
            return DataDirection::Out;
        default:
            return DataDirection::None;
    }
}

}  // namespace

void SimulatedDrive::Stage::Clear() {
    // Zeroing matters: the CRC and header of a committed image cover the whole buffer, and
    // unwritten bytes must read as 0.
    std::fill(bytes.begin(), bytes.end(), 0);
    std::fill(written.begin(), written.end(), std::uint8_t{0});
    writtenCount = 0;
}

void SimulatedDrive::Stage::Put(std::uint32_t offset, const std::uint8_t* data,
                                std::uint32_t length) {
    if (length == 0) {
        return;
    }
    // No bounds check here: WriteBuffer refuses any piece whose offset plus length goes past the
    // stage before calling.
    std::memcpy(bytes.data() + offset, data, length);
    std::uint8_t* first = written.data() + offset;
    // Most pieces land where nothing was put yet: one search says so without counting.
    const std::uint32_t already =
        std::memchr(first, 1, length) == nullptr
            ? 0
            : static_cast<std::uint32_t>(std::count(first, first + length, std::uint8_t{1}));
    std::memset(first, 1, length);
    writtenCount += length - already;
}

void SimulatedDrive::ImageRecord::Take(const Stage& stage) {
    // The size counts bytes actually received, while the CRC covers the whole stage, with
    // unwritten bytes as zeros.
    image.size = stage.writtenCount;
    image.crc32 = static_cast<std::uint32_t>(::crc32(0L, stage.bytes.data(), stage.bytes.size()));
    image.header.assign(reinterpret_cast<const char*>(stage.bytes.data()),
                        protocol::FIRMWARE_HEADER_SIZE);
    present = true;
}

void SimulatedDrive::ImageRecord::Set(const std::optional<StoredImage>& stored) {
    // When no image is stored, only present is cleared; the old fields stay but Get no longer
    // returns them.
    present = stored.has_value();
    if (stored) {
        image.size = stored->size;
        image.crc32 = stored->crc32;
        image.header.assign(stored->header);
    }
}

std::optional<StoredImage> SimulatedDrive::ImageRecord::Get() const {
    return present ? std::optional<StoredImage>(image) : std::nullopt;
}

std::unique_ptr<SimulatedDrive> SimulatedDrive::Create(const DriveProfile& profile,
                                                       DriveClock clock, std::string& error) {
    std::optional<DriveState> state;
    // Without a state path the drive starts from the profile alone. A state file that does not
    // exist leaves state empty without an error.
    if (!profile.statePath.empty() && !LoadDriveState(profile.statePath, state, error)) {
        return nullptr;
    }
    std::unique_ptr<SimulatedDrive> drive(new SimulatedDrive(profile, std::move(clock)));
    // Saved state overrides the profile's revision and kernel fields. The unit attention flag is
    // not saved, so it always comes from the profile.
    if (state) {
        drive->revision_ = state->revision;
        drive->kernelMode_ = state->kernelMode;
        drive->kernelState_ = state->kernelState;
        drive->lastNormal_.Set(state->normalImage);
        drive->lastKernel_.Set(state->kernelImage);
    }
    return drive;
}

SimulatedDrive::SimulatedDrive(const DriveProfile& profile, DriveClock clock)
    : profile_(profile),
      clock_(std::move(clock)),
      faults_(profile.faults),
      revision_(profile.revision),
      kernelMode_(profile.kernelMode),
      kernelState_(profile.kernelState),
      unitAttention_(profile.unitAttention) {}

std::string SimulatedDrive::ReportedRevision() const {
    return kernelMode_ ? protocol::REVISION_KERNEL_ONLY : revision_;
}

std::string SimulatedDrive::TakeStateError() {
    return std::exchange(stateError_, {});
}

DriveAnswer SimulatedDrive::Execute(const DriveCommand& command) {
    DriveAnswer answer;
    CommandRecord record;
    const std::uint64_t now = clock_();
    record.timeMs = now;
    // At most 16 CDB bytes are kept in the record, even when the host sends a longer block.
    record.cdbLength = static_cast<std::uint8_t>(std::min<std::size_t>(command.cdbLength, 16));
    if (command.cdb != nullptr) {
        std::memcpy(record.cdb, command.cdb, record.cdbLength);
    }
    record.direction = command.direction;
    record.dataLength = command.dataLength;

    const CdbFields fields = DecodeCdb(command.cdb, command.cdbLength);
    // While silent, the answer stays undelivered and the fault rules are not consulted, so a rule
    // cannot count a command the drive never saw.
    if (now < silentUntil_) {
        record.note = "restarting: no answer";
    } else if (const FaultRule* rule = faults_.Check(fields); rule != nullptr) {
        record.note = "fault rule";
        switch (rule->kind) {
            // Leaves the answer undelivered, so the host sees the pass-through itself fail.
            case FaultKind::Ioctl:
                break;
            case FaultKind::Status:
                answer.delivered = true;
                // Check condition with no sense data: senseLength stays 0.
                answer.status = STATUS_CHECK_CONDITION;
                break;
            case FaultKind::Sense:
                answer.delivered = true;
                Check(answer, rule->sense);
                break;
            case FaultKind::Short:
                // Runs the normal response, with every data transfer capped at the rule's
                // shortLength.
                record.note = Respond(fields, command, rule->shortLength, now, answer);
                break;
        }
    } else {
        record.note = Respond(fields, command, NO_LIMIT, now, answer);
    }

    record.delivered = answer.delivered;
    record.status = answer.status;
    record.senseLength = answer.senseLength;
    if (answer.senseLength != 0) {
        // Bytes 2, 12 and 13 are where WriteFixedSense put the key, ASC and ASCQ.
        record.sense = {answer.sense[2], answer.sense[12], answer.sense[13]};
    }
    record.transferred = answer.transferred;
    if (answer.transferred != 0) {
        // The CRC covers the bytes moved in either direction: read from the host for WRITE BUFFER,
        // or written to it for the others.
        record.crc32 = static_cast<std::uint32_t>(::crc32(0L, command.data, answer.transferred));
    }
    log_.Add(record);
    return answer;
}

const char* SimulatedDrive::Respond(const CdbFields& fields, const DriveCommand& command,
                                    std::uint32_t limit, std::uint64_t now, DriveAnswer& answer) {
    answer.delivered = true;
    if (!fields.present) {
        Check(answer, SENSE_INVALID_OPCODE);
        return "";
    }
    // Screening order matters: presence, then direction, then unit attention, then opcode, then
    // completeness. So a mismatched direction does not consume a pending unit attention, and an
    // unsupported opcode does.
    const DataDirection wanted = DirectionOf(fields.opcode);
    if (wanted != DataDirection::None && command.dataLength != 0 && command.direction != wanted) {
        // No data phase can run against the command's direction: the transport gives up.
        answer.delivered = false;
        return "data direction does not fit the command";
    }
    // The unit attention is reported once, to the first command other than INQUIRY, whatever its
    // opcode.
    if (unitAttention_ && fields.opcode != OP_INQUIRY) {
        unitAttention_ = false;
        Check(answer, SENSE_POWER_ON_RESET);
        return "unit attention";
    }
    switch (fields.opcode) {
        case OP_INQUIRY:
        case OP_TEST_UNIT_READY:
        case OP_READ_BUFFER:
        case OP_WRITE_BUFFER:
            break;
        default:
            Check(answer, SENSE_INVALID_OPCODE);
            return "";
    }
    // Checked after the opcode, so a short block with an unknown opcode still gets invalid opcode.
    if (!fields.complete) {
        Check(answer, SENSE_INVALID_FIELD_IN_CDB);
        return "command block too short";
    }
    switch (fields.opcode) {
        case OP_INQUIRY:
            return Inquiry(fields, command, limit, answer);
        case OP_TEST_UNIT_READY:
            return TestUnitReady(answer);
        case OP_READ_BUFFER:
            return ReadBuffer(fields, command, limit, answer);
        // Only WRITE BUFFER can reach here, because the earlier switch refused every other opcode.
        default:
            return WriteBuffer(fields, command, limit, now, answer);
    }
}

const char* SimulatedDrive::Inquiry(const CdbFields& fields, const DriveCommand& command,
                                    std::uint32_t limit, DriveAnswer& answer) {
    // Any nonzero flag bits are refused with invalid field; only the standard inquiry data is
    // served.
    if (fields.inquiryFlags != 0) {
        Check(answer, SENSE_INVALID_FIELD_IN_CDB);
        return "";
    }
    std::uint8_t data[MAX_INQUIRY_LENGTH] = {};
    data[0] = 0x05;  // peripheral device type: CD/DVD
    data[1] = 0x80;  // removable medium
    data[2] = 0x02;  // version
    data[3] = 0x02;  // response data format
    data[4] =
        static_cast<std::uint8_t>(profile_.inquiryLength > 5 ? profile_.inquiryLength - 5 : 0);
    std::memcpy(data + protocol::INQUIRY_VENDOR_OFFSET, profile_.vendor.data(),
                protocol::INQUIRY_VENDOR_SIZE);
    std::memcpy(data + protocol::INQUIRY_PRODUCT_OFFSET, profile_.product.data(),
                protocol::INQUIRY_PRODUCT_SIZE);
    std::memcpy(data + protocol::INQUIRY_REVISION_OFFSET, ReportedRevision().data(),
                protocol::INQUIRY_REVISION_SIZE);
    // Vendor-specific bytes: the drive's build date, then blanks up to byte 55.
    std::memcpy(data + protocol::INQUIRY_TEXT_END, "20041103", 8);
    std::memset(data + protocol::INQUIRY_TEXT_END + 8, ' ', 12);
    // Bytes past the profile's inquiryLength are never sent, even if the host allocated more.
    SendIn(command, data, profile_.inquiryLength, fields.length, limit, answer);
    return "";
}

const char* SimulatedDrive::TestUnitReady(DriveAnswer& answer) {
    switch (profile_.disc) {
        case DiscState::None:
            // The profile chooses which sense a drive with no disc gives.
            Check(answer, profile_.noDiscSense);
            break;
        case DiscState::BecomingReady:
            Check(answer, SENSE_BECOMING_READY);
            break;
        // A loaded disc leaves the answer with good status and no sense.
        case DiscState::Loaded:
            break;
    }
    return "";
}

const char* SimulatedDrive::ReadBuffer(const CdbFields& fields, const DriveCommand& command,
                                       std::uint32_t limit, DriveAnswer& answer) {
    // Only two exact mode, buffer and offset combinations are served; any other READ BUFFER gets
    // invalid field in CDB.
    if (fields.mode == protocol::MODE_DATA && fields.buffer == protocol::BUFFER_DRIVE_INFO &&
        fields.offset == 0) {
        std::uint8_t block[protocol::DRIVE_INFO_SIZE] = {};
        block[1] = protocol::DRIVE_INFO_SIZE - 2;  // bytes that follow
        block[2] = 0x01;                           // block layout version
        std::memcpy(block + 4, "MRX-270 INFO", 12);
        std::memcpy(block + protocol::INFO_HARDWARE_VERSION_OFFSET, profile_.hardwareVersion.data(),
                    protocol::HARDWARE_VERSION_SIZE);
        std::memcpy(block + protocol::INFO_PRIMARY_VENDOR_OFFSET, profile_.primaryVendor.data(),
                    protocol::VENDOR_FIELD_SIZE);
        std::memcpy(block + protocol::INFO_SECONDARY_VENDOR_OFFSET, profile_.secondaryVendor.data(),
                    protocol::VENDOR_FIELD_SIZE);
        std::memcpy(block + 40, "SN000001", 8);
        // The profile's infoLength, not the block size, bounds what is sent, so a profile can
        // model a shorter info block.
        SendIn(command, block, profile_.infoLength, fields.length, limit, answer);
        return "";
    }
    if (fields.mode == protocol::MODE_DATA && fields.buffer == protocol::BUFFER_KERNEL_STATE &&
        fields.offset == protocol::KERNEL_STATE_OFFSET) {
        std::uint8_t block[protocol::KERNEL_STATE_SIZE] = {};
        // Only the first byte carries the kernel state; the rest of the block is zeros.
        block[0] = kernelState_;
        SendIn(command, block, protocol::KERNEL_STATE_SIZE, fields.length, limit, answer);
        return "";
    }
    Check(answer, SENSE_INVALID_FIELD_IN_CDB);
    return "";
}

const char* SimulatedDrive::WriteBuffer(const CdbFields& fields, const DriveCommand& command,
                                        std::uint32_t limit, std::uint64_t now,
                                        DriveAnswer& answer) {
    if (fields.mode == protocol::MODE_MICROCODE && fields.buffer == protocol::BUFFER_MODE_SWITCH) {
        const std::uint32_t received = ReceiveOut(command, fields.length, limit);
        // The exact length, a zero offset and a matching signature are all required. A Short fault
        // rule that cuts the transfer below the signature size makes the drive refuse the switch.
        if (fields.offset != 0 || fields.length != protocol::MODE_SWITCH_SIZE ||
            received < protocol::MODE_SWITCH_SIGNATURE_SIZE ||
            std::memcmp(command.data, protocol::MODE_SWITCH_SIGNATURE,
                        protocol::MODE_SWITCH_SIGNATURE_SIZE) != 0) {
            Check(answer, SENSE_INVALID_FIELD_IN_CDB);
            return "mode switch refused";
        }
        answer.transferred = received;
        return ModeSwitch(now, answer);
    }
    if (fields.mode == protocol::MODE_MICROCODE_OFFSETS &&
        (fields.buffer == protocol::BUFFER_NORMAL_IMAGE ||
         fields.buffer == protocol::BUFFER_KERNEL_IMAGE)) {
        Stage& stage = fields.buffer == protocol::BUFFER_NORMAL_IMAGE ? normal_ : kernel_;
        // Widened to 64 bits so the sum cannot wrap: an offset of 0xFFFFFFF0 with a length of 0x20
        // would give 0x10 in 32 bits and pass.
        if (std::uint64_t{fields.offset} + fields.length > stage.bytes.size()) {
            Check(answer, SENSE_INVALID_FIELD_IN_CDB);
            return "piece outside the image";
        }
        const std::uint32_t received = ReceiveOut(command, fields.length, limit);
        // Only the received bytes are marked, so a piece cut short by a fault leaves its tail
        // unwritten and the stage incomplete.
        stage.Put(fields.offset, command.data, received);
        answer.transferred = received;
        // A kernel image restarts the drive as soon as its last piece lands. A normal image waits
        // for the next mode switch.
        if (&stage == &kernel_ && kernel_.Complete()) {
            return RestartKernel(now, answer);
        }
        return "staged";
    }
    Check(answer, SENSE_INVALID_FIELD_IN_CDB);
    return "";
}

const char* SimulatedDrive::ModeSwitch(std::uint64_t now, DriveAnswer& answer) {
    // Any normal byte staged at all leads to a commit, even a partial image; Commit then falls
    // back to kernel only.
    if (normal_.writtenCount != 0) {
        return Commit(now, answer);
    }
    normal_.Clear();
    kernel_.Clear();
    // Opening a download counts as a restart for Restarts and OffTheSystem, but uses switchMs and
    // saves no state.
    silentUntil_ = now + profile_.switchMs;
    ++restarts_;
    lastRestart_ = now;
    return "download opened";
}

bool SimulatedDrive::HardwareMatches(const Stage& stage) const {
    return std::memcmp(stage.bytes.data() + protocol::HEADER_HARDWARE_VERSION_OFFSET,
                       profile_.hardwareVersion.data(), protocol::HARDWARE_VERSION_SIZE) == 0;
}

const char* SimulatedDrive::Commit(std::uint64_t now, DriveAnswer& answer) {
    // Taken before the checks and before Restart clears the stage, so even a refused image leaves
    // its summary.
    lastNormal_.Take(normal_);
    const bool runs =
        normal_.Complete() &&
        normal_.bytes[protocol::HEADER_IMAGE_KIND_OFFSET] == protocol::IMAGE_KIND_NORMAL &&
        HardwareMatches(normal_) && !profile_.commitFails;
    const char* note = "commit failed: kernel only";
    if (runs) {
        // A firmware that names itself otherwise than its file's header is a revision of its own.
        revision_ = profile_.committedRevision.empty()
                        ? std::string(normal_.bytes.begin() + protocol::HEADER_VERSION_OFFSET,
                                      normal_.bytes.begin() + protocol::HEADER_VERSION_OFFSET +
                                          protocol::HEADER_VERSION_SIZE)
                        : profile_.committedRevision;
        kernelMode_ = false;
        // A new unit attention follows only a successful commit, and only when the profile asks
        // for one.
        unitAttention_ = profile_.unitAttention;
        note = "commit: new firmware";
    } else {
        kernelMode_ = true;
        kernelState_ = protocol::KERNEL_STATE_NEEDS_KERNEL;
    }
    Restart(now);
    // Runs after Restart, so the saved state holds the new revision and mode. A failed save makes
    // the answer a check condition while the note still tells what happened.
    Persist(answer);
    return note;
}

const char* SimulatedDrive::RestartKernel(std::uint64_t now, DriveAnswer& answer) {
    lastKernel_.Take(kernel_);
    // No completeness check is needed here, because WriteBuffer calls this only once kernel_ is
    // complete.
    const bool valid =
        kernel_.bytes[protocol::HEADER_IMAGE_KIND_OFFSET] == protocol::IMAGE_KIND_KERNEL &&
        HardwareMatches(kernel_);
    kernelMode_ = true;
    kernelState_ = valid ? 0 : protocol::KERNEL_STATE_NEEDS_KERNEL;
    Restart(now);
    Persist(answer);
    return valid ? "kernel restart" : "kernel restart: kernel image refused";
}

void SimulatedDrive::Restart(std::uint64_t now) {
    normal_.Clear();
    kernel_.Clear();
    // Both stages are emptied, so the next download starts from zeros.
    silentUntil_ = now + profile_.restartMs;
    ++restarts_;
    lastRestart_ = now;
}

bool SimulatedDrive::OffTheSystem() const {
    // Example: a restart at 1000 with goneMs 500 keeps the drive off the system until the clock
    // reads 1500. A goneMs of 0, or no restart yet, always gives false.
    return profile_.goneMs > 0 && restarts_ > 0 && clock_() < lastRestart_ + profile_.goneMs;
}

void SimulatedDrive::Persist(DriveAnswer& answer) {
    // Without a state path nothing is saved, and a later run starts from the profile again.
    if (profile_.statePath.empty()) {
        return;
    }
    const DriveState state{revision_, kernelMode_, kernelState_, lastNormal_.Get(),
                           lastKernel_.Get()};
    std::string error;
    if (!SaveDriveState(profile_.statePath, state, error)) {
        // A success here would be forgotten by the next run: the command that wrote fails.
        stateError_ = error;
        Check(answer, SENSE_INTERNAL_TARGET_FAILURE);
    }
}

}  // namespace simdrive
