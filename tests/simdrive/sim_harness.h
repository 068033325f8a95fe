/*
 * Harness owns one SimulatedDrive built from a JSON profile text or a parsed profile, and feeds it
 * the public time now through a lambda, so a test moves the drive's clock by adding to now. Every
 * command goes through Send, which pads the CDB to 16 bytes, points the command at the host's data
 * vector, runs Execute, checks the shape of the sense of any check condition and returns a Result
 * holding the answer and that vector. Result::Outcome turns the answer into the short text the
 * tests compare, and the named helpers build the CDBs for inquiry, test unit ready, read and write
 * buffer and the mode switch.
 */
#pragma once
// Drives a SimulatedDrive the way the updater does (12-byte command blocks, 18 bytes of sense
// room) on a clock the test moves by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simdrive/drive_profile.h"
#include "simdrive/simulated_drive.h"
#include "tests/support/hex_text.h"

namespace simtest {

using testsupport::HexText;

// What one command left behind: data is the host's buffer after Execute, so for a data-in command
// the bytes past answer.transferred still hold FILL.
struct Result {
    simdrive::DriveAnswer answer;
    std::vector<std::uint8_t> data;
    simdrive::DataDirection direction = simdrive::DataDirection::None;

    // "good", "no answer", "check, no sense" or "check 05/24/00".
    std::string Outcome() const {
        // The tests run in this order: an undelivered answer ignores status, and status 0 counts
        // as good whatever sense holds.
        if (!answer.delivered)
            return "no answer";
        if (answer.status == 0)
            return "good";
        if (answer.senseLength == 0)
            return "check, no sense";
        // Byte 2 is printed whole, not only its sense-key bits, so sense 22/3A/00 reads "check
        // 22/3a/00"; bytes 12 and 13 are the additional sense code and qualifier, all in
        // lower-case hex.
        char text[32];
        std::snprintf(text, sizeof text, "check %02x/%02x/%02x", answer.sense[2], answer.sense[12],
                      answer.sense[13]);
        return text;
    }
    // The bytes the drive moved into the host's buffer.
    std::string Moved() const { return HexText(data.data(), answer.transferred); }
};

constexpr std::uint8_t FILL = 0xEE;  // what the host's buffer held before a data-in command

class Harness {
  public:
    // A profile that fails to parse is only a non-fatal failure, so Create still runs with
    // whatever the profile object then holds.
    explicit Harness(const std::string& profileJson = "{}") {
        simdrive::DriveProfile profile;
        std::string error;
        EXPECT_TRUE(simdrive::ParseDriveProfile(profileJson, "test.json", ".", profile, error))
            << error;
        Create(profile);
    }
    explicit Harness(const simdrive::DriveProfile& profile) { Create(profile); }

    // The drive reads this value whenever it asks the time; it counts in the same units as the
    // profile's switch_ms, since the tests add 1000 to get past a switch_ms of 1000.
    std::uint64_t now = 0;
    std::unique_ptr<simdrive::SimulatedDrive> drive;

    Result Send(std::vector<std::uint8_t> cdb, simdrive::DataDirection direction,
                std::vector<std::uint8_t> data, std::size_t cdbLength = 12) {
        // Padding to 16 bytes lets the drive read any byte of a 16-byte CDB whatever cdbLength
        // claims; the CDB and data live in this call's parameters, so the command's pointers are
        // valid only during Execute.
        cdb.resize(16, 0);
        simdrive::DriveCommand command;
        command.cdb = cdb.data();
        command.cdbLength = cdbLength;
        command.direction = direction;
        // An empty data vector is sent as a null pointer with length 0.
        command.data = data.empty() ? nullptr : data.data();
        command.dataLength = static_cast<std::uint32_t>(data.size());
        // data is moved into the Result after Execute, so the Result carries exactly the bytes the
        // drive left in the host's buffer.
        Result result{drive->Execute(command), std::move(data), direction};
        // Only a delivered check condition with sense is checked: 18 bytes, response code 0x70,
        // and additional length 10 (18 minus the 8-byte header).
        if (result.answer.delivered && result.answer.status != 0 && result.answer.senseLength) {
            // Every condition with sense carries 18 bytes of fixed-format sense.
            EXPECT_EQ(result.answer.senseLength, 18);
            EXPECT_EQ(result.answer.sense[0], 0x70);
            EXPECT_EQ(result.answer.sense[7], 10);
        }
        return result;
    }

    // The allocation length goes in CDB byte 4 and the buffer holds that many FILL bytes, so
    // Inquiry(96) asks for and can show at most 96 bytes.
    Result Inquiry(std::uint8_t allocation = 96, std::size_t cdbLength = 12) {
        return Send({0x12, 0, 0, 0, allocation}, simdrive::DataDirection::In,
                    std::vector<std::uint8_t>(allocation, FILL), cdbLength);
    }
    Result TestUnitReady() { return Send({0x00}, simdrive::DataDirection::None, {}); }
    Result ReadBuffer(std::uint8_t buffer, std::uint8_t mode, std::uint32_t offset,
                      std::uint32_t length, std::size_t cdbLength = 12) {
        return Send(BufferCdb(0x3C, buffer, mode, offset, length), simdrive::DataDirection::In,
                    std::vector<std::uint8_t>(length, FILL), cdbLength);
    }
    // The CDB's length comes from data's size, and only its low 16 bits are carried (see
    // BufferCdb).
    Result WriteBuffer(std::uint8_t buffer, std::uint8_t mode, std::uint32_t offset,
                       std::vector<std::uint8_t> data) {
        auto cdb = BufferCdb(0x3B, buffer, mode, offset, static_cast<std::uint32_t>(data.size()));
        return Send(std::move(cdb), simdrive::DataDirection::Out, std::move(data));
    }
    // A mode 4 write to buffer 0xFF of size bytes: the signature's bytes first, with 0x5A filling
    // the rest.
    Result ModeSwitch(const std::string& signature = "HALVERN MRX-K910", std::size_t size = 256) {
        std::vector<std::uint8_t> block(size, 0x5A);
        std::copy(signature.begin(), signature.end(), block.begin());
        return WriteBuffer(0xFF, 4, 0, std::move(block));
    }
    // Sends the image in 0x8000-byte pieces at their offsets; returns every piece's outcome.
    std::string WriteImage(std::uint8_t buffer, const std::vector<std::uint8_t>& image) {
        std::string outcomes;
        // Each piece copies a full 0x8000 bytes from offset, so the image's size must be a
        // multiple of 0x8000.
        for (std::size_t offset = 0; offset < image.size(); offset += 0x8000) {
            std::vector<std::uint8_t> piece(image.begin() + offset,
                                            image.begin() + offset + 0x8000);
            const std::string outcome =
                WriteBuffer(buffer, 7, static_cast<std::uint32_t>(offset), std::move(piece))
                    .Outcome();
            // An outcome is appended only when the text so far does not already end with it, so a
            // run of equal outcomes is listed once: good, good, check 04/08/01, good gives "good,
            // check 04/08/01, good".
            if (outcomes.empty() || outcomes.rfind(outcome) != outcomes.size() - outcome.size()) {
                outcomes += outcomes.empty() ? outcome : ", " + outcome;
            }
        }
        return outcomes;
    }

    // The layout is opcode, mode, buffer id, a 24-bit big-endian offset in bytes 3 to 5, a zero
    // byte 6, and the length's low 16 bits in bytes 7 and 8; offset 0x8000 becomes 00 80 00 and
    // length 0x8000 becomes 80 00.
    static std::vector<std::uint8_t> BufferCdb(std::uint8_t opcode, std::uint8_t buffer,
                                               std::uint8_t mode, std::uint32_t offset,
                                               std::uint32_t length) {
        return {opcode,
                mode,
                buffer,
                static_cast<std::uint8_t>(offset >> 16),
                static_cast<std::uint8_t>(offset >> 8),
                static_cast<std::uint8_t>(offset),
                0,
                static_cast<std::uint8_t>(length >> 8),
                static_cast<std::uint8_t>(length)};
    }

  private:
    // The clock lambda captures this, so the drive reads this object's now; the Harness must stay
    // at the address it was built at for as long as drive lives.
    void Create(const simdrive::DriveProfile& profile) {
        std::string error;
        drive = simdrive::SimulatedDrive::Create(
            profile, [this] { return now; }, error);
        EXPECT_NE(drive, nullptr) << error;
    }
};

}  // namespace simtest
