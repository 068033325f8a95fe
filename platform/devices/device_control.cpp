/*
 * Serves the drive side of the platform's handle layer. OpenDriveHandle asks the drive map for the
 * letter's target, opens it and registers a DriveObject in the handle table, and the handle's
 * number then names it in every trace line. DeviceIoControl finds that object again and sends the
 * pass-through, the two record queries and media-change control to its DeviceHandle. Each of these
 * calls is timed between StartCall and EndCall and written to the device trace. ReconnectDrive
 * swaps a vanished drive's handle for a lost one, then for whatever the target's search finds.
 * Per-letter busy flags and system error codes are kept in atomics for DriveBusyElsewhere and
 * DriveSystemError to report.
 */
#include "platform/devices/device_control.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/device.h"
#include "platform/devices/device_backend.h"
#include "platform/devices/device_trace.h"
#include "platform/devices/drive_map.h"
#include "platform/handle_table.h"
#include "platform/memory.h"
#include "platform/native/system_error.h"
#include "platform/threads.h"

namespace platform::devices {
namespace {

// Per letter: whether its last open was refused because another program has the drive.
std::array<std::atomic<bool>, 26> g_busy{};
// Per letter: the system's error code of the last call on its drive that the system refused.
std::array<std::atomic<std::uint32_t>, 26> g_systemError{};

// Letters outside A to Z are dropped, since LetterIndex gives -1 for them.
void KeepSystemError(char letter, std::uint32_t code) {
    if (const int index = LetterIndex(letter); index >= 0) {
        g_systemError[static_cast<std::size_t>(index)] = code;
    }
}
// What stands behind a handle whose drive left the system and was not found again: every call
// fails, as on the system's own handle.
class LostHandle : public DeviceHandle {
  public:
    ScsiOutcome Execute(const ScsiRequest&) override { return {}; }
    bool GetCapabilities(IO_SCSI_CAPABILITIES&) override { return false; }
    bool GetAddress(SCSI_ADDRESS&) override { return false; }
    bool ControlMediaChange(bool) override { return false; }
};

// The target stays alive while any handle on it is open; the handle goes first.
class DriveObject : public handles::HandleObject {
  public:
    DriveObject(std::shared_ptr<DeviceTarget> target, std::unique_ptr<DeviceHandle> device,
                char letter, std::uint32_t access)
        : HandleObject(handles::HandleKind::Device),
          target_(std::move(target)),
          device_(std::move(device)),
          letter_(letter),
          access_(access) {}
    DeviceHandle& Device() { return *device_; }
    DeviceTarget& Target() { return *target_; }
    char Letter() const { return letter_; }
    std::uint32_t Access() const { return access_; }
    // Puts device (a lost handle when null) in place of the handle's drive, which is let go.
    void Replace(std::unique_ptr<DeviceHandle> device) {
        // The old handle is destroyed by this assignment. A null argument leaves a LostHandle, so
        // Device() never dereferences null.
        device_ = device ? std::move(device) : std::make_unique<LostHandle>();
    }
    // Each close the handle table passes on becomes a trace close line, stamped with the platform
    // clock.
    void OnClose(std::uint32_t number) override { TraceClose(ClockMillis(), number); }

  private:
    // Declared before device_, and members are destroyed in reverse order, so device_ goes first
    // and the target it came from outlives it; keep this order.
    std::shared_ptr<DeviceTarget> target_;
    std::unique_ptr<DeviceHandle> device_;
    char letter_;
    std::uint32_t access_;
};

// Pause between searches in ReconnectDrive. With a 3000 ms timeout and searches that fail at once,
// the drive is sought at 0, 500, up to 3000 ms: seven tries.
constexpr DWORD kRefindIntervalMs = 500;

// The pass-through header. Both buffers must hold at least this much, and the block's own Length
// must equal it.
constexpr std::size_t kBlockSize = sizeof(SCSI_PASS_THROUGH_DIRECT);

// Starts a call to a backend: the system's error code is cleared, so that what it holds after a
// failure is that call's own.
std::uint64_t StartCall() {
    native::SetSystemError(0);
    return ClockMillis();
}

// err is read only when the call failed, so a success always reports 0; ms counts from StartCall's
// stamp.
CallResult EndCall(bool ok, std::uint64_t start) {
    return {ok, ok ? 0 : native::LastSystemError(), ClockMillis() - start};
}

// The pass-through: the request block is read from the input, carried out on the drive, and its
// status, sense length, sense bytes and the count of data bytes moved are written into the output
// buffer. A call that fails moved nothing: its DataTransferLength reads 0.
BOOL PassThrough(DriveObject& drive, std::uint32_t number, const void* in, DWORD inSize, void* out,
                 DWORD outSize, DWORD* bytesReturned) {
    const std::uint64_t t = StartCall();
    // A missing or short buffer is refused before anything is traced or written.
    if (in == nullptr || out == nullptr || inSize < kBlockSize || outSize < kBlockSize) {
        return FALSE;
    }
    // The block is copied out first because out may be the same buffer as in, and the writes into
    // result below would otherwise change it.
    SCSI_PASS_THROUGH_DIRECT block;
    std::memcpy(&block, in, kBlockSize);
    auto* outBytes = static_cast<std::uint8_t*>(out);
    // When the caller passes one buffer for both, the header is already in place.
    if (out != in) {
        std::memmove(out, in, kBlockSize);
    }
    auto* result = static_cast<SCSI_PASS_THROUGH_DIRECT*>(out);
    // Cleared at once, so every failure below leaves status, sense length and moved count at 0.
    result->ScsiStatus = 0;
    result->SenseInfoLength = 0;
    result->DataTransferLength = 0;

    void* data = nullptr;
    // A whole header; a CDB from 1 byte up to the Cdb array's size; a known direction; sense space
    // that starts past the header and ends inside the output buffer (offset 80 with length 18
    // needs outSize of at least 98); and a data buffer the platform can resolve.
    bool sound =
        block.Length == kBlockSize && block.CdbLength >= 1 && block.CdbLength <= sizeof block.Cdb &&
        (block.DataIn == SCSI_IOCTL_DATA_IN || block.DataIn == SCSI_IOCTL_DATA_OUT) &&
        (block.SenseInfoLength == 0 ||
         (block.SenseInfoOffset >= kBlockSize &&
          static_cast<std::uint64_t>(block.SenseInfoOffset) + block.SenseInfoLength <= outSize)) &&
        ResolveBufferReference(block.DataBuffer, block.DataTransferLength, data);
    if (!sound) {
        // A refused block is still traced, with no data and a zero result.
        TraceCommand(t, number, block, {false, 0, 0}, 0, nullptr, 0, nullptr, 0);
        return FALSE;
    }

    ScsiRequest request{};
    request.cdb = block.Cdb;
    request.cdbLength = block.CdbLength;
    // A zero length means no transfer, whatever DataIn says.
    request.direction = block.DataTransferLength == 0        ? DataDirection::None
                        : block.DataIn == SCSI_IOCTL_DATA_IN ? DataDirection::In
                                                             : DataDirection::Out;
    request.data = block.DataTransferLength == 0 ? nullptr : static_cast<std::uint8_t*>(data);
    request.dataLength = block.DataTransferLength;
    request.timeoutSeconds = block.TimeOutValue;
    // Sense is written straight into the caller's output buffer at the block's offset, which the
    // check above kept in bounds.
    request.sense = block.SenseInfoLength == 0 ? nullptr : outBytes + block.SenseInfoOffset;
    request.senseCapacity = block.SenseInfoLength;

    ScsiOutcome outcome = drive.Device().Execute(request);
    // Both counts are capped at what the caller allowed, so a backend reporting more never widens
    // the reply.
    std::uint8_t senseLength = std::min(outcome.senseLength, block.SenseInfoLength);
    std::uint32_t moved = std::min(outcome.dataTransferred, block.DataTransferLength);
    const CallResult call = EndCall(outcome.delivered, t);
    // An undelivered command still traces its CDB and data buffer, with nothing moved.
    if (!outcome.delivered) {
        TraceCommand(t, number, block, call, 0, nullptr, 0, request.data, 0);
        return FALSE;
    }
    result->ScsiStatus = outcome.status;
    result->SenseInfoLength = senseLength;
    result->DataTransferLength = moved;
    // The size returned is the header alone, or reaches to the end of the sense: offset 80 with 18
    // sense bytes gives 98.
    if (bytesReturned != nullptr) {
        *bytesReturned = senseLength == 0 ? kBlockSize : block.SenseInfoOffset + senseLength;
    }
    TraceCommand(t, number, block, call, outcome.status, request.sense, senseLength, request.data,
                 moved);
    return TRUE;
}

}  // namespace

// "\\.\e:" gives 'E'. Anything that is not exactly six characters in this shape, such as "\\.\E:\"
// or "\\.\1:", gives 0.
char DrivePathLetter(const char* path) {
    if (path == nullptr) {
        return 0;
    }
    std::string_view text(path);
    if (text.size() != 6 || !text.starts_with("\\\\.\\") || text[5] != ':' ||
        !std::isalpha(static_cast<unsigned char>(text[4]))) {
        return 0;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[4])));
}

HANDLE OpenDriveHandle(const char* path, char letter, DWORD access) {
    const std::uint64_t t = StartCall();
    // An unmapped letter gives no target, and so no device.
    std::shared_ptr<DeviceTarget> target = MappedTarget(letter);
    std::unique_ptr<DeviceHandle> device = target ? target->Open(access) : nullptr;
    // Busy only when a mapped target's open failed and the target reports the drive held; a
    // successful open clears the letter's flag.
    const bool busy = !device && target && target->LastOpenFoundBusy();
    if (const int index = LetterIndex(letter); index >= 0) {
        g_busy[static_cast<std::size_t>(index)] = busy;
    }
    HANDLE handle = nullptr;
    if (device) {
        // The handle table owns the object from here, while the target stays shared with the drive
        // map.
        handle = handles::AddHandle(
            std::make_shared<DriveObject>(target, std::move(device), letter, access));
    }
    const CallResult call = EndCall(handle != nullptr, t);
    // Another program's hold on the drive is no refusal by the system.
    KeepSystemError(letter, busy ? 0 : call.err);
    // With no handle made, the number passed is 0, which the trace writes as null.
    TraceOpen(t, path, letter, access, handles::HandleNumber(handle), call);
    // Failure is INVALID_HANDLE_VALUE, as CreateFileA gives, not null.
    return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

// Fills a record through the drive and copies it out when the caller's buffer holds it.
template <typename Record, typename Query>
BOOL QueryRecord(const char* traceEvent, std::uint32_t handle, void* out, DWORD outSize,
                 DWORD* bytesReturned, Query query) {
    const std::uint64_t t = StartCall();
    // Zeroed, so any part the query leaves unfilled reads 0.
    Record record{};
    // A missing or short output buffer fails without asking the drive.
    const bool ok = out != nullptr && outSize >= sizeof record && query(record);
    const CallResult call = EndCall(ok, t);
    if (ok) {
        // Copied only on success; a failed query leaves the caller's buffer untouched.
        std::memcpy(out, &record, sizeof record);
        if (bytesReturned != nullptr) {
            *bytesReturned = sizeof record;
        }
    }
    // The record goes to the trace either way; the trace keeps its bytes only when ok.
    TraceQuery(traceEvent, t, handle, &record, sizeof record, call);
    return ok ? TRUE : FALSE;
}

void ForgetSystemErrors() {
    // Only the error codes are cleared; the busy flags stay as the last open left them.
    for (std::atomic<std::uint32_t>& code : g_systemError) {
        code = 0;
    }
}

void CloseAllDriveHandles() {
    // Each DriveObject removed releases its device before its target, by member order.
    handles::RemoveAllHandles(handles::HandleKind::Device);
}

}  // namespace platform::devices

namespace platform {

BOOL ReconnectDrive(HANDLE hDevice, const DriveIdentity& identity, DWORD timeoutMs) {
    using namespace devices;
    // An unknown handle, or one that does not name a drive, fails at once.
    auto drive = handles::FindHandleAs<DriveObject>(hDevice, handles::HandleKind::Device);
    if (!drive) {
        return FALSE;
    }
    std::uint32_t error = 0;
    const std::uint64_t asked = ClockMillis();
    // A drive still present needs nothing more; when it is not, error receives the system's code.
    if (drive->Device().Present(error)) {
        return TRUE;
    }
    const std::uint32_t number = handles::HandleNumber(hDevice);
    const std::uint64_t start = ClockMillis();
    // start - asked is how long the presence check itself took.
    TraceGone(start, number, error, start - asked);
    // The old descriptor holds nothing but the vanished device: closed before the search.
    drive->Replace(nullptr);
    // The first search runs before the timeout is checked, so a timeout of 0 still searches once.
    for (;;) {
        std::string path;
        // path receives where the drive turned up, empty when it is the same path; error keeps the
        // last search's code.
        if (auto found = drive->Target().Refind(identity, drive->Access(), path, error)) {
            drive->Replace(std::move(found));
            const std::uint64_t now = ClockMillis();
            TraceReopen(now, number, path, {true, 0, now - start});
            std::fprintf(
                stderr, "velmtool: drive %c: left the system after its restart and came back%s%s\n",
                drive->Letter(), path.empty() ? "" : " as ", path.c_str());
            return TRUE;
        }
        if (ClockMillis() - start >= timeoutMs) {
            break;
        }
        Sleep(kRefindIntervalMs);
    }
    const std::uint64_t now = ClockMillis();
    TraceReopen(now, number, "", {false, error, now - start});
    // The last search's error becomes the letter's kept system error, for DriveSystemError.
    KeepSystemError(drive->Letter(), error);
    // Whole seconds, truncated: 2500 ms prints as 2 s.
    std::fprintf(stderr,
                 "velmtool: drive %c: left the system after its restart and was not found again "
                 "within %u s (system error %u)\n",
                 drive->Letter(), static_cast<unsigned>(timeoutMs / 1000),
                 static_cast<unsigned>(error));
    return FALSE;
}

BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, void* lpInBuffer, DWORD nInBufferSize,
                     void* lpOutBuffer, DWORD nOutBufferSize, DWORD* lpBytesReturned, void*) {
    using namespace devices;
    auto drive = handles::FindHandleAs<DriveObject>(hDevice, handles::HandleKind::Device);
    if (!drive) {
        return FALSE;
    }
    std::uint32_t number = handles::HandleNumber(hDevice);
    // Zeroed first, so every failing path reports no bytes returned.
    if (lpBytesReturned != nullptr) {
        *lpBytesReturned = 0;
    }
    switch (dwIoControlCode) {
        case IOCTL_SCSI_PASS_THROUGH_DIRECT:
            return PassThrough(*drive, number, lpInBuffer, nInBufferSize, lpOutBuffer,
                               nOutBufferSize, lpBytesReturned);
        case IOCTL_SCSI_GET_CAPABILITIES:
            return QueryRecord<IO_SCSI_CAPABILITIES>(
                "caps", number, lpOutBuffer, nOutBufferSize, lpBytesReturned,
                [&](IO_SCSI_CAPABILITIES& record) {
                    return drive->Device().GetCapabilities(record);
                });
        case IOCTL_SCSI_GET_ADDRESS:
            return QueryRecord<SCSI_ADDRESS>(
                "address", number, lpOutBuffer, nOutBufferSize, lpBytesReturned,
                [&](SCSI_ADDRESS& record) { return drive->Device().GetAddress(record); });
        case IOCTL_STORAGE_MCN_CONTROL: {
            const std::uint64_t t = StartCall();
            // The input must be the size of PREVENT_MEDIA_REMOVAL, yet only its first byte is
            // read, and any nonzero value passes true.
            if (lpInBuffer == nullptr || nInBufferSize < sizeof(PREVENT_MEDIA_REMOVAL)) {
                return FALSE;
            }
            std::uint8_t byte = *static_cast<const std::uint8_t*>(lpInBuffer);
            bool ok = drive->Device().ControlMediaChange(byte != 0);
            TraceMediaChange(t, number, byte, EndCall(ok, t));
            return ok ? TRUE : FALSE;
        }
        default:
            // Any other control code fails without a trace line.
            return FALSE;
    }
}

DWORD DriveSystemError(char letter) {
    const int index = devices::LetterIndex(letter);
    // Letters outside A to Z report 0.
    return index >= 0 ? devices::g_systemError[static_cast<std::size_t>(index)].load() : 0;
}

std::string SystemErrorText(DWORD code) {
    return native::SystemErrorText(code);
}

BOOL DriveBusyElsewhere(char letter) {
    const int index = devices::LetterIndex(letter);
    // Letters outside A to Z report FALSE.
    return index >= 0 && devices::g_busy[static_cast<std::size_t>(index)] ? TRUE : FALSE;
}

}  // namespace platform
