// SG_IO requests answered by the simulated drive: the header comes back as the sg driver fills it,
// and requests the driver would refuse are refused.

#include "tools/sgio_preload/sg_io_answer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The profile is parsed with "." as its folder; failures are only EXPECTed, so callers check the
// returned drive for null themselves.
std::unique_ptr<simdrive::SimulatedDrive> MakeDrive(const std::string& profileJson) {
    simdrive::DriveProfile profile;
    std::string error;
    EXPECT_TRUE(simdrive::ParseDriveProfile(profileJson, "profile.json", ".", profile, error))
        << error;
    auto drive = simdrive::SimulatedDrive::Create(
        profile, [] { return 0; }, error);
    EXPECT_NE(drive, nullptr) << error;
    return drive;
}

// One SG_IO call: the command block, the sg transfer direction, the buffer's length and the room
// for sense (mx_sb_len).
struct Request {
    std::vector<std::uint8_t> cdb;
    int direction;
    std::uint32_t dataLength;
    unsigned char senseRoom;
};

// error is AnswerSgIo's return, 0 or an errno value; the header fields are checked only when it is
// 0.
struct Case {
    const char* name;
    const char* profile;
    std::vector<Request> before;  // sent first, answers not checked
    Request request;
    int error;
    int status;
    int senseLength;
    int resid;
    std::uint8_t senseKey = 0;  // sense byte 2, when senseLength is not 0
};

// INQUIRY (opcode 0x12) asking for 96 bytes in byte 4; TEST UNIT READY is six zero bytes.
const std::vector<std::uint8_t> kInquiry = {0x12, 0, 0, 0, 96, 0};
const std::vector<std::uint8_t> kTestUnitReady = {0, 0, 0, 0, 0, 0};

const Case kCases[] = {
    {"INQUIRY moves its 96 bytes", "{}", {}, {kInquiry, SG_DXFER_FROM_DEV, 96, 32}, 0, 0, 0, 0},
    {"a buffer longer than the answer leaves a residue",
     "{\"inquiry_length\": 36}",
     {},
     {kInquiry, SG_DXFER_FROM_DEV, 96, 32},
     0,
     0,
     0,
     60},
    {"unit attention: CHECK CONDITION with its sense",
     "{}",
     {},
     {kTestUnitReady, SG_DXFER_NONE, 0, 32},
     0,
     2,
     18,
     0,
     0x06},
    {"sense cut to the room given",
     "{}",
     {},
     {kTestUnitReady, SG_DXFER_NONE, 0, 8},
     0,
     2,
     8,
     0,
     0x06},
    {"no room for sense: status alone",
     "{}",
     {},
     {kTestUnitReady, SG_DXFER_NONE, 0, 0},
     0,
     2,
     0,
     0},
    {"no disc after the unit attention",
     "{}",
     {{kTestUnitReady, SG_DXFER_NONE, 0, 32}},
     {kTestUnitReady, SG_DXFER_NONE, 0, 32},
     0,
     2,
     18,
     0,
     0x02},
    {"a command the drive leaves unanswered fails the call",
     "{\"faults\": [{\"cmd\": \"inquiry\", \"fail\": \"ioctl\"}]}",
     {},
     {kInquiry, SG_DXFER_FROM_DEV, 96, 32},
     EIO,
     0,
     0,
     0},
    {"a transfer in both directions moves the answer",
     "{\"inquiry_length\": 36}",
     {},
     {kInquiry, SG_DXFER_TO_FROM_DEV, 96, 32},
     0,
     0,
     0,
     60},
    {"a command block longer than 16 bytes is refused",
     "{}",
     {},
     {std::vector<std::uint8_t>(17, 0), SG_DXFER_NONE, 0, 32},
     EINVAL,
     0,
     0,
     0},
};

// Every field is rebuilt for each call, so nothing carries over from an earlier request. The data
// buffer is filled with fill so the test can tell what the answer overwrote, and the sense buffer
// with 0xee to show how far sense was written. interface_id 'S' is what the sg driver requires.
int Send(simdrive::SimulatedDrive& drive, tools::SgDriverBuffer& buffer, const Request& request,
         sg_io_hdr_t& header, std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& sense,
         std::uint8_t fill = 0) {
    // The local copy of the command block stays alive until AnswerSgIo returns, because cmdp
    // points into it.
    std::vector<std::uint8_t> cdb = request.cdb;
    data.assign(request.dataLength, fill);
    sense.assign(64, 0xee);
    header = sg_io_hdr_t{};
    header.interface_id = 'S';
    header.dxfer_direction = request.direction;
    header.cmd_len = static_cast<unsigned char>(cdb.size());
    header.cmdp = cdb.data();
    header.dxfer_len = request.dataLength;
    // A zero-length transfer passes a null buffer, as a caller of the driver would.
    header.dxferp = data.empty() ? nullptr : data.data();
    header.mx_sb_len = request.senseRoom;
    header.sbp = sense.data();
    header.timeout = 5000;
    return tools::AnswerSgIo(drive, buffer, header);
}

TEST(SgIoAnswerTest, FillsTheHeaderAsTheDriverDoes) {
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        auto drive = MakeDrive(row.profile);
        ASSERT_NE(drive, nullptr);
        tools::SgDriverBuffer buffer;
        sg_io_hdr_t header{};
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> sense;
        for (const Request& request : row.before) {
            Send(*drive, buffer, request, header, data, sense);
        }
        EXPECT_EQ(Send(*drive, buffer, row.request, header, data, sense), row.error);
        // A failed call leaves nothing in the header to check.
        if (row.error != 0) {
            continue;
        }
        EXPECT_EQ(header.status, row.status);
        // sg reports masked_status as status shifted right by one: CHECK CONDITION 2 becomes 1.
        EXPECT_EQ(header.masked_status, row.status >> 1);
        EXPECT_EQ(header.host_status, 0);
        EXPECT_EQ(header.sb_len_wr, row.senseLength);
        // driver_status 0x08 is the Linux DRIVER_SENSE flag, set when any sense was written.
        EXPECT_EQ(header.driver_status, row.senseLength != 0 ? 0x08 : 0);
        // SG_INFO_CHECK is set for any status other than good.
        EXPECT_EQ(header.info & SG_INFO_CHECK, row.status != 0 ? SG_INFO_CHECK : 0u);
        EXPECT_EQ(header.resid, row.resid);
        // Nothing is written past the sense bytes the call reports.
        EXPECT_EQ(sense[row.senseLength], 0xee);
        if (row.senseLength != 0) {
            // 0x70 is fixed-format sense for the current command; byte 2 carries the sense key, 6
            // for unit attention and 2 for not ready.
            EXPECT_EQ(sense[0], 0x70);
            EXPECT_EQ(sense[2], row.senseKey);
        }
        if (row.request.cdb == kInquiry && row.status == 0) {
            // Bytes 8 to 31 of INQUIRY data hold the vendor and product identification.
            EXPECT_EQ(data[0], 0x05);  // a CD/DVD device
            EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 32), "HALVERN DVD-RW  MRX-270 ");
        }
    }
}

// WRITE BUFFER (0x3b): bytes 3 to 5 give an offset of 0x008000 = 32768 and bytes 6 to 8 a length
// of 32768, matching the buffer sent.
const Request kPiece{{0x3b, 0x07, 0xf0, 0x00, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00},
                     SG_DXFER_TO_DEV,
                     32768,
                     32};

TEST(SgIoAnswerTest, PiecesOfAnImageReachTheDrive) {
    // Without the unit attention the first command runs, so the log holds just this one.
    auto drive = MakeDrive("{\"unit_attention\": false}");
    ASSERT_NE(drive, nullptr);
    tools::SgDriverBuffer buffer;
    sg_io_hdr_t header{};
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> sense;
    // Filling the buffer with 0x5a lets the CRC in the log show that the caller's bytes reached
    // the drive.
    ASSERT_EQ(Send(*drive, buffer, kPiece, header, data, sense, 0x5a), 0);
    EXPECT_EQ(header.status, 0);
    EXPECT_EQ(header.resid, 0);
    const std::vector<simdrive::CommandRecord> records = drive->Log().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].direction, simdrive::DataDirection::Out);
    EXPECT_EQ(records[0].transferred, 32768u);
    // The piece's own bytes, through the driver's buffer.
    const std::vector<std::uint8_t> piece(32768, 0x5a);
    EXPECT_EQ(records[0].crc32, ::crc32(0L, piece.data(), static_cast<uInt>(piece.size())));
}

// As the sg driver does, the whole buffer comes back on a data-in request: past a short answer,
// whatever the driver's buffer held (a to-and-from request copies the caller's bytes in first).
TEST(SgIoAnswerTest, PastAShortAnswerComesWhatTheDriversBufferHeld) {
    struct PastCase {
        const char* name;
        bool pieceFirst;  // a 32 KB WRITE BUFFER piece of 0x5a bytes goes first
        int direction;
        std::uint32_t length;
        std::uint8_t past;  // the bytes after the 36 of the answer; the caller's are 0x11
    };
    const PastCase cases[] = {
        {"a fresh buffer holds zeros", false, SG_DXFER_FROM_DEV, 96, 0x00},
        {"an earlier command's bytes", true, SG_DXFER_FROM_DEV, 96, 0x5a},
        {"to-and-from: the caller's own bytes", true, SG_DXFER_TO_FROM_DEV, 96, 0x11},
        {"longer than the driver's buffer: fresh zeros", true, SG_DXFER_FROM_DEV, 36864, 0x00},
    };
    for (const PastCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The drive answers INQUIRY with 36 bytes, so everything from byte 36 on comes from the
        // driver's buffer, not from the answer.
        auto drive = MakeDrive("{\"unit_attention\": false, \"inquiry_length\": 36}");
        ASSERT_NE(drive, nullptr);
        tools::SgDriverBuffer buffer;
        sg_io_hdr_t header{};
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> sense;
        if (row.pieceFirst) {
            ASSERT_EQ(Send(*drive, buffer, kPiece, header, data, sense, 0x5a), 0);
        }
        // The allocation length goes big-endian into bytes 3 and 4; 36864 = 0x9000 needs both.
        const Request inquiry{{0x12, 0, 0, static_cast<std::uint8_t>(row.length >> 8),
                               static_cast<std::uint8_t>(row.length), 0},
                              row.direction,
                              row.length,
                              32};
        // The caller's buffer holds 0x11 so bytes copied in by a to-and-from request can be told
        // apart from the piece's 0x5a.
        ASSERT_EQ(Send(*drive, buffer, inquiry, header, data, sense, 0x11), 0);
        ASSERT_EQ(header.resid, static_cast<int>(row.length - 36));
        EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 32), "HALVERN DVD-RW  MRX-270 ");
        // Every byte past the 36 must be row.past; the 36864-byte case is more than the 32768-byte
        // piece wrote, and the whole tail must still be zeros.
        EXPECT_EQ(std::count(data.begin() + 36, data.end(), row.past),
                  static_cast<long>(row.length - 36));
    }
}

TEST(SgIoAnswerTest, IdLunCarriesTheProfilesAddress) {
    std::uint32_t idlun[2] = {};
    // The Linux idlun layout: target in the low byte, then lun, then the channel (path), and the
    // host (port) in the top byte, giving 0x01020403.
    tools::FillIdLun({.port = 1, .path = 2, .target = 3, .lun = 4}, idlun);
    EXPECT_EQ(idlun[0], 0x01020403u);
}

}  // namespace
