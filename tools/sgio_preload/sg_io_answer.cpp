/*
 * Turns an SG_IO request header into a simulated drive command and writes the result back the way
 * the sg driver reports it. AnswerSgIo checks the header and picks the data direction through
 * ModelDirection. It stages the data in the shared SgDriverBuffer, or in a fresh one for larger
 * requests, runs the command, then fills in status, resid, sense and info. FillIdLun packs a drive
 * address into the words returned for SCSI_IOCTL_GET_IDLUN.
 */
#include "tools/sgio_preload/sg_io_answer.h"

#include <cerrno>
#include <cstring>

namespace tools {
namespace {

constexpr std::uint8_t kDriverSense = 0x08;  // the sg driver's DRIVER_SENSE

// A zero length means no data phase whatever direction is asked, so a 0-byte FROM_DEV request
// becomes None. A to-and-from request is modelled as In. Any other value, SG_DXFER_UNKNOWN among
// them, returns false, which makes the request EINVAL.
bool ModelDirection(int sgDirection, std::uint32_t length, simdrive::DataDirection& direction) {
    if (length == 0 || sgDirection == SG_DXFER_NONE) {
        direction = simdrive::DataDirection::None;
        return true;
    }
    if (sgDirection == SG_DXFER_FROM_DEV || sgDirection == SG_DXFER_TO_FROM_DEV) {
        direction = simdrive::DataDirection::In;
        return true;
    }
    if (sgDirection == SG_DXFER_TO_DEV) {
        direction = simdrive::DataDirection::Out;
        return true;
    }
    return false;
}

}  // namespace

int AnswerSgIo(simdrive::SimulatedDrive& drive, SgDriverBuffer& buffer, sg_io_hdr_t& header) {
    simdrive::DriveCommand command;
    if (header.interface_id != 'S' || header.iovec_count != 0 || header.cmdp == nullptr ||
        header.cmd_len == 0 || header.cmd_len > 16 ||
        (header.dxfer_len != 0 && header.dxferp == nullptr) ||
        (header.mx_sb_len != 0 && header.sbp == nullptr) ||
        !ModelDirection(header.dxfer_direction, header.dxfer_len, command.direction)) {
        return EINVAL;
    }
    command.cdb = header.cmdp;
    command.cdbLength = header.cmd_len;
    auto* caller = static_cast<std::uint8_t*>(header.dxferp);
    std::vector<std::uint8_t> fresh;
    if (command.direction != simdrive::DataDirection::None) {
        // Requests up to kSize bytes go through buffer and see its old bytes. A 65536-byte request
        // instead gets a fresh zeroed vector, which is dropped on return.
        if (header.dxfer_len > SgDriverBuffer::kSize) {
            fresh.assign(header.dxfer_len, 0);
        }
        command.data = fresh.empty() ? buffer.bytes.data() : fresh.data();
        command.dataLength = header.dxfer_len;
        // TO_DEV and TO_FROM_DEV both copy the caller's bytes in first; only FROM_DEV leaves the
        // staged bytes as they were.
        if (header.dxfer_direction != SG_DXFER_FROM_DEV) {
            std::memcpy(command.data, caller, command.dataLength);
        }
    }

    const simdrive::DriveAnswer answer = drive.Execute(command);
    // The header is cleared before the delivered check, so an EIO return carries no stale status
    // from an earlier request.
    header.status = 0;
    header.masked_status = 0;
    header.msg_status = 0;
    header.host_status = 0;
    header.driver_status = 0;
    header.sb_len_wr = 0;
    header.resid = 0;
    header.duration = 0;
    header.info = 0;
    if (!answer.delivered) {
        return EIO;
    }
    if (command.direction == simdrive::DataDirection::In) {
        std::memcpy(caller, command.data, command.dataLength);
    }
    header.status = answer.status;
    // masked_status is the status shifted right by one, kept to seven bits: CHECK CONDITION 0x02
    // becomes 0x01.
    header.masked_status = static_cast<unsigned char>((answer.status >> 1) & 0x7f);
    // A 2048-byte request that moved 512 bytes gives resid 1536.
    header.resid = static_cast<int>(command.dataLength - answer.transferred);
    // mx_sb_len caps the sense: 18 sense bytes with mx_sb_len 8 writes 8.
    const std::uint8_t senseLength =
        answer.senseLength < header.mx_sb_len ? answer.senseLength : header.mx_sb_len;
    if (senseLength != 0) {
        std::memcpy(header.sbp, answer.sense, senseLength);
        header.sb_len_wr = senseLength;
        header.driver_status = kDriverSense;
    }
    if (answer.status != 0) {
        header.info = SG_INFO_CHECK;
    }
    return 0;
}

void FillIdLun(const simdrive::DriveAddress& address, std::uint32_t (&idlun)[2]) {
    // Target, LUN, path and port each take one byte, lowest first: target 1, LUN 0, path 0, port 2
    // gives 0x02000001. The second word repeats it.
    idlun[0] = static_cast<std::uint32_t>(address.target) |
               static_cast<std::uint32_t>(address.lun) << 8 |
               static_cast<std::uint32_t>(address.path) << 16 |
               static_cast<std::uint32_t>(address.port) << 24;
    idlun[1] = idlun[0];
}

}  // namespace tools
