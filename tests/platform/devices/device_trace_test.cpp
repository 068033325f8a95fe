/*
 * Checks the device trace file: each drive event in a scripted session must come out as one JSON
 * line with fixed field order and values. The test switches to the virtual clock and resets it, so
 * the "t" fields are predictable. It then opens the trace, drives the fake target behind letter E
 * through opens, capability and address queries, four pass-throughs, a media-change control and a
 * close, and compares the file line by line. It restores the earlier clock kind at the end.
 */
#include "platform/devices/device_trace.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fake_device_target.h"
#include "platform/device.h"
#include "platform/devices/drive_map_testing.h"
#include "platform/memory.h"
#include "platform/native/system_error.h"
#include "platform/startup.h"
#include "platform/threads.h"
#include "platform/threads_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/hex_text.h"
#include "tests/support/pass_through_request.h"
#include "tests/support/program_run.h"

namespace {

using namespace platform;
using testsupport::HexBytes;
using testsupport::ReadLines;

// The file starts with a header line, followed by one line per event in the order the calls were
// made.
TEST(DeviceTraceTest, EveryDriveEventIsOneLineInTheDocumentedForm) {
    testsupport::TempFolder folder("device_trace");
    std::filesystem::path tracePath = folder.Path() / "trace.jsonl";
    std::string error;
    ASSERT_TRUE(devices::OpenDeviceTrace(tracePath.string(), error)) << error;
    ClockKind previousClock = GetClockKind();
    // With the virtual clock, the Sleep below moves trace time from 0 to 3000 without waiting.
    // Every event after the first open carries t 3000.
    SetClockKind(ClockKind::Virtual);
    platform::testing::ResetVirtualClock();
    auto state = std::make_shared<devicetest::FakeDriveState>();
    devices::testing::SetDriveTarget('E', std::make_shared<devicetest::FakeDeviceTarget>(state));
    HGLOBAL memory = GlobalAlloc(GMEM_ZEROINIT, 0x50000);
    auto* data = static_cast<std::uint8_t*>(GlobalLock(memory));
    // Known content, so the crc32 and sha256 expected for the 32 KB data-out command can be fixed
    // in advance.
    for (std::size_t i = 0; i < 0x8000; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    char crc[9];
    // crc32 started from zlib's initial value over the first 0x8000 bytes, formatted as eight
    // lower-case hex digits as the trace writes it.
    std::snprintf(crc, sizeof crc, "%08lx", crc32(crc32(0, Z_NULL, 0), data, 0x8000));
    DWORD returned = 0;
    auto send = [&](HANDLE drive, const std::string& cdb, UCHAR dataIn, ULONG length,
                    ULONG timeout) {
        testsupport::PassThroughBlock block =
            testsupport::PassThroughRequest(HexBytes(cdb), dataIn, length, timeout, data);
        testsupport::SendPassThrough(drive, block);
    };

    // Share mode 3 is FILE_SHARE_READ | FILE_SHARE_WRITE.
    HANDLE drive = CreateFileA("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING,
                               0, nullptr);
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    Sleep(3000);
    SCSI_ADDRESS address;
    IO_SCSI_CAPABILITIES capabilities;
    DeviceIoControl(drive, IOCTL_SCSI_GET_CAPABILITIES, nullptr, 0, &capabilities, 24, &returned,
                    nullptr);
    DeviceIoControl(drive, IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address, 8, &returned, nullptr);

    state->outcome = {true, 0, 0, 0x8000};
    send(drive, "3b07f0008000008000000000", SCSI_IOCTL_DATA_OUT, 0x8000, 5);
    // The data-in command asks for 96 bytes, but the fake returns 9. The trace must show len 96
    // with moved 9, and the nine bytes as both data and reply.
    state->outcome = {true, 0, 0, 9};
    state->dataIn = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    send(drive, "120000006000000000000000", SCSI_IOCTL_DATA_IN, 96, 2);
    state->outcome = {true, 2, 18, 0};
    state->sense = HexBytes("700002000000000a000000003a0000000000");
    send(drive, "000000000000000000000000", SCSI_IOCTL_DATA_IN, 0, 2);
    // An undelivered command makes the fake set system error 5, which must show up as err 5 with
    // ok false.
    state->outcome = {false, 0, 0, 0};
    state->systemError = 5;
    send(drive, "3c02f1000000003000000000", SCSI_IOCTL_DATA_IN, 48, 5);

    HANDLE notify = CreateFileA("\\\\.\\E:", 0, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    // The media-change line records the input byte as a number, so 'E' appears as 69.
    PREVENT_MEDIA_REMOVAL lock{'E'};
    DeviceIoControl(notify, IOCTL_STORAGE_MCN_CONTROL, &lock, 1, nullptr, 0, &returned, nullptr);
    // An unmapped letter still gives an open line, with h null and ok false.
    CreateFileA("\\\\.\\F:", GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    CloseHandle(drive);
    StopPlatform();

    // Handles are written into the trace as decimal integers of their pointer value.
    std::string h = std::to_string(reinterpret_cast<std::uintptr_t>(drive));
    std::string n = std::to_string(reinterpret_cast<std::uintptr_t>(notify));
    // sha256sum of the 32 KB sent.
    const std::string sha256 = "1ad834c3986c55f4bf52a09f4aa6adc9ed0de1f1ac20457a0606321042057254";
    // Only the drive handle has a close line. The notify handle is left for StopPlatform and has
    // no line of its own in the expected list.
    std::vector<std::string> expected = {
        R"({"ev":"recording","format":"velmtool-recording","version":1,"program":"","system":")" +
            std::string(native::SystemName()) + R"(","drives":{}})",
        R"({"ev":"open","t":0,"path":"\\\\.\\E:","letter":"E","access":"0xc0000000","h":)" + h +
            R"(,"ok":true,"err":0,"ms":0})",
        R"({"ev":"caps","t":3000,"h":)" + h +
            R"(,"ok":true,"record":"180000000000010011000000000000000100000000000000","err":0,)"
            R"("ms":0})",
        R"({"ev":"address","t":3000,"h":)" + h +
            R"(,"ok":true,"record":"0800000001000200","err":0,"ms":0})",
        R"({"ev":"cmd","t":3000,"h":)" + h +
            R"(,"cdb":"3b07f0008000008000000000","in":false,"len":32768,"timeout":5,"ok":true,)"
            R"("status":0,"sense":"","crc32":")" +
            crc + R"(","moved":32768,"reply":"","sha256":")" + sha256 + R"(","err":0,"ms":0})",
        R"({"ev":"cmd","t":3000,"h":)" + h +
            R"(,"cdb":"120000006000000000000000","in":true,"len":96,"timeout":2,"ok":true,)"
            R"("status":0,"sense":"","crc32":"cbf43926","data":"313233343536373839","moved":9,)"
            R"("reply":"313233343536373839","sha256":"","err":0,"ms":0})",
        R"({"ev":"cmd","t":3000,"h":)" + h +
            R"(,"cdb":"000000000000000000000000","in":true,"len":0,"timeout":2,"ok":true,)"
            R"("status":2,"sense":"700002000000000a000000003a0000000000","crc32":"00000000",)"
            R"("data":"","moved":0,"reply":"","sha256":"","err":0,"ms":0})",
        R"({"ev":"cmd","t":3000,"h":)" + h +
            R"(,"cdb":"3c02f1000000003000000000","in":true,"len":48,"timeout":5,"ok":false,)"
            R"("status":0,"sense":"","crc32":"00000000","data":"","moved":0,"reply":"",)"
            R"("sha256":"","err":5,"ms":0})",
        R"({"ev":"open","t":3000,"path":"\\\\.\\E:","letter":"E","access":"0x00000000","h":)" + n +
            R"(,"ok":true,"err":0,"ms":0})",
        R"({"ev":"mcn","t":3000,"h":)" + n + R"(,"byte":69,"ok":true,"err":0,"ms":0})",
        R"({"ev":"open","t":3000,"path":"\\\\.\\F:","letter":"F","access":"0xc0000000","h":null,)"
        R"("ok":false,"err":0,"ms":0})",
        R"({"ev":"close","t":3000,"h":)" + h + "}",
    };
    EXPECT_EQ(ReadLines(tracePath), expected);

    GlobalUnlock(memory);
    GlobalFree(memory);
    SetClockKind(previousClock);
}

TEST(DeviceTraceTest, AnUncreatableTraceIsReported) {
    std::string error;
    // A missing parent folder makes creation fail. The error names the path in quotes followed by
    // the system's message, and no trace is left open afterwards.
    EXPECT_FALSE(devices::OpenDeviceTrace("/nonexistent-folder/trace.jsonl", error));
    EXPECT_EQ(error, "cannot create '/nonexistent-folder/trace.jsonl': No such file or directory");
    EXPECT_FALSE(devices::DeviceTraceOpen());
}

}  // namespace
