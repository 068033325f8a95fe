/*
 * Turns a ScsiRequest into one sg_io_hdr_t and sends it with SG_IO. A request that fails the shape
 * check is refused before any ioctl. The kernel's host and driver status decide whether the
 * outcome counts as delivered. Sense is then rewritten to fixed format, and any unread part of an
 * inbound buffer is zeroed.
 */
#include "platform/devices/sg/sg_io_command.h"

#include <scsi/sg.h>
#include <signal.h>

#include <algorithm>
#include <limits>

#include "platform/devices/sg/fixed_format_sense.h"

namespace platform::devices::sg {
namespace {

constexpr unsigned kMaxCdbLength = 16;
constexpr unsigned kDriverStatusMask = 0x0F;
constexpr unsigned kDriverSense = 0x08;  // sense was written: no fault of the transport

int TransferDirection(const ScsiRequest& request) {
    // A zero length means no transfer, whatever the direction says.
    if (request.dataLength == 0) {
        return SG_DXFER_NONE;
    }
    switch (request.direction) {
        case DataDirection::In:
            // Not a to-and-from transfer: some kernels fail every one of those.
            return SG_DXFER_FROM_DEV;
        case DataDirection::Out:
            return SG_DXFER_TO_DEV;
        case DataDirection::None:
            break;
    }
    return SG_DXFER_NONE;
}

unsigned TimeoutMilliseconds(std::uint32_t seconds) {
    constexpr unsigned kMax = std::numeric_limits<unsigned>::max();
    // For example, 5 seconds gives 5000 ms. A count whose product would overflow unsigned gives
    // the maximum instead.
    return seconds > kMax / 1000 ? kMax : seconds * 1000;
}

bool WellFormed(const ScsiRequest& request) {
    // A CDB is 1 to 16 bytes, and a nonzero data or sense length needs its buffer.
    return request.cdb != nullptr && request.cdbLength > 0 && request.cdbLength <= kMaxCdbLength &&
           (request.dataLength == 0 || request.data != nullptr) &&
           (request.senseCapacity == 0 || request.sense != nullptr);
}

}  // namespace

ScsiOutcome ExecuteSgIo(SgSystem& system, int fd, const ScsiRequest& request) {
    ScsiOutcome outcome;
    if (!WellFormed(request)) {
        // A malformed request sends nothing and leaves the data buffer untouched.
        return outcome;
    }
    sg_io_hdr_t header{};
    // 'S' selects the sg version 3 header layout.
    header.interface_id = 'S';
    header.dxfer_direction = TransferDirection(request);
    header.cmd_len = request.cdbLength;
    header.cmdp = const_cast<unsigned char*>(request.cdb);
    // With no transfer, dxfer_len stays 0 and dxferp null.
    if (header.dxfer_direction != SG_DXFER_NONE) {
        header.dxfer_len = request.dataLength;
        header.dxferp = request.data;
    }
    header.mx_sb_len = request.senseCapacity;
    header.sbp = request.senseCapacity > 0 ? request.sense : nullptr;
    header.timeout = TimeoutMilliseconds(request.timeoutSeconds);

    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    // Only the calling thread's mask changes, and the earlier mask is restored right after the
    // ioctl.
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    int result = system.Ioctl(fd, SG_IO, &header);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    // A driver status of DRIVER_SENSE alone still counts as delivered; any other nonzero low
    // nibble does not.
    unsigned driverStatus = header.driver_status & kDriverStatusMask;
    if (result == 0 && header.host_status == 0 &&
        (driverStatus == 0 || driverStatus == kDriverSense)) {
        outcome.delivered = true;
        outcome.status = header.status;
        // sb_len_wr is capped at the room the request gave.
        std::uint8_t senseLength = std::min(header.sb_len_wr, header.mx_sb_len);
        outcome.senseLength = ToFixedFormatSense(request.sense, senseLength, request.senseCapacity);
        if (header.dxfer_direction != SG_DXFER_NONE) {
            // resid is clamped to 0 through dxfer_len; for example, dxfer_len 2048 with resid 512
            // gives 1536 bytes moved.
            std::int64_t resid = std::clamp<std::int64_t>(header.resid, 0, header.dxfer_len);
            outcome.dataTransferred = static_cast<std::uint32_t>(header.dxfer_len - resid);
        }
    }
    // An undelivered command leaves dataTransferred at 0, so the whole buffer is cleared.
    if (header.dxfer_direction == SG_DXFER_FROM_DEV) {
        // The driver copies back its whole buffer, which past the answer (or after a failed
        // command, all of it) holds an earlier command's bytes.
        std::fill(request.data + outcome.dataTransferred, request.data + request.dataLength, 0);
    }
    return outcome;
}

}  // namespace platform::devices::sg
