/*
 * Stands in for a Windows machine's optical drives. Open hands out numbered handles for known
 * letters, and Control answers an address query and one pass-through command from the drive's
 * profile; calls logs the opens and the answered inquiries. Remove and ComeBack let a test take a
 * drive away, leaving its open handles failing, and bring it back after a number of drive
 * listings.
 */
#include "tests/support/win32/fake_drive_machine.h"

// clang-format off
#include <windows.h>
#include <ntddscsi.h>
// clang-format on

#include <algorithm>
#include <cstring>

namespace testsupport {
namespace {

std::string LetterName(char letter) {
    return std::string(1, letter) + ":";
}

}  // namespace

void* FakeDriveMachine::Open(const std::string& path, std::uint32_t access, std::uint32_t& error) {
    // A six-character path such as \\.\D: gives the letter at index 4. Any other length becomes
    // '?', which is logged as "open ?:".
    const char letter = path.size() == 6 ? path[4] : '?';
    calls.push_back("open " + LetterName(letter) +
                    ((access & GENERIC_WRITE) != 0 ? " to write" : ""));
    if (drives_.count(letter) == 0) {
        error = openError;
        return nullptr;
    }
    // Handle values are counter values cast to pointers, never addresses, and Close only forgets
    // the number.
    const std::uintptr_t number = next_++;
    handles_[number] = {letter, 0};
    return reinterpret_cast<void*>(number);
}

void FakeDriveMachine::Close(void* handle) {
    handles_.erase(reinterpret_cast<std::uintptr_t>(handle));
}

bool FakeDriveMachine::Control(void* handle, std::uint32_t code, void* in, std::uint32_t, void* out,
                               std::uint32_t outSize, std::uint32_t& error) {
    const auto found = handles_.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == handles_.end()) {
        error = ERROR_INVALID_HANDLE;
        return false;
    }
    const Handle& open = found->second;
    // A handle opened before Remove fails with the error that Remove was given, not with
    // ERROR_INVALID_HANDLE.
    if (open.goneError != 0) {
        error = open.goneError;
        return false;
    }
    const FakeDrive& drive = drives_.at(open.letter);
    if (code == IOCTL_SCSI_GET_ADDRESS && outSize >= sizeof(SCSI_ADDRESS)) {
        auto* address = static_cast<SCSI_ADDRESS*>(out);
        *address = {};
        address->Length = sizeof *address;
        address->PortNumber = drive.port;
        address->TargetId = drive.target;
        return true;
    }
    if (code == IOCTL_SCSI_PASS_THROUGH_DIRECT) {
        auto* record = static_cast<SCSI_PASS_THROUGH_DIRECT*>(in);
        // Only this command with a buffer of at least 32 bytes is answered. The buffer is zeroed,
        // byte 0 is set, and up to 24 bytes of vendorProduct are copied at offset 8, which ends by
        // byte 31.
        if (record->Cdb[0] == 0x12 && record->DataTransferLength >= 32) {
            calls.push_back("inquiry " + LetterName(open.letter));
            auto* data = static_cast<unsigned char*>(record->DataBuffer);
            std::memset(data, 0, record->DataTransferLength);
            data[0] = 0x05;
            std::memcpy(data + 8, drive.vendorProduct.data(),
                        std::min<std::size_t>(drive.vendorProduct.size(), 24));
            record->ScsiStatus = 0;
            return true;
        }
    }
    error = ERROR_INVALID_FUNCTION;
    return false;
}

std::vector<char> FakeDriveMachine::OpticalDriveLetters() {
    // The count set by ComeBack falls by one per listing. With after 2, the drive reappears on the
    // third listing, and the count then stays at -1.
    if (backAfter_ == 0) {
        drives_[backLetter_] = backDrive_;
    }
    if (backAfter_ >= 0) {
        --backAfter_;
    }
    std::vector<char> letters;
    for (const auto& [letter, drive] : drives_) {
        letters.push_back(letter);
    }
    return letters;
}

void FakeDriveMachine::Remove(char letter, std::uint32_t goneError) {
    drives_.erase(letter);
    for (auto& [number, handle] : handles_) {
        if (handle.letter == letter) {
            handle.goneError = goneError;
        }
    }
}

void FakeDriveMachine::ComeBack(char letter, const FakeDrive& drive, int after) {
    backLetter_ = letter;
    backDrive_ = drive;
    backAfter_ = after;
}

}  // namespace testsupport
