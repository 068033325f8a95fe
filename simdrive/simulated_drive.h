#pragma once
// The simulated MRX-270: answers INQUIRY, TEST UNIT READY, READ BUFFER and WRITE BUFFER as the
// real drive does, stages downloaded images, restarts after its kernel image and commits a normal
// image at the mode switch that follows it. Time comes from the injected clock (milliseconds);
// the model is not thread-safe: one command at a time.
//
// Life of the drive:
// - Power-on (construction) and the restart that brings up a new normal image leave a unit
//   attention (6/29/00) for the next command other than INQUIRY, when the profile asks for it.
// - A mode switch (WRITE BUFFER mode 4, buffer 0xFF) after a normal download commits it; any
//   other mode switch opens a download: staging starts empty and the drive is silent for
//   switch_ms. Pieces (mode 7, buffers 0xF0 and 0xFE) are staged whether or not a download was
//   opened, as a drive with a blank secondary vendor field gets no mode switch before them.
// - Both kernel pieces staged: the drive restarts into its kernel ("0000"), with kernel state 0
//   for a kernel image of its hardware and 0xBC otherwise.
// - A commit of a complete 'N' image with the drive's hardware version runs that image (its
//   header version becomes the revision); anything else, or commit_fails, leaves the kernel only
//   ("0000", kernel state 0xBC).
// - With gone_ms set, every restart (and every mode switch that opens a download) also takes the
//   drive off the system, as SATA hot-plug or a USB bridge may: a handle open then has lost it,
//   and for gone_ms no new one can be opened.
// - After either restart the drive is silent for restart_ms. A silent drive answers nothing: the
//   command fails at the pass-through and no fault rule sees it.
// - Fault rules act on commands that reach the drive, before the drive itself looks at them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simdrive/command_log.h"
#include "simdrive/drive_profile.h"
#include "simdrive/drive_state_file.h"
#include "simdrive/fault_injector.h"
#include "simdrive/sense_data.h"
#include "transport/drive_protocol.h"

namespace simdrive {

struct DriveCommand {
    const std::uint8_t* cdb = nullptr;
    std::size_t cdbLength = 0;
    DataDirection direction = DataDirection::None;
    std::uint8_t* data = nullptr;  // dataLength bytes: read for Out, written for In
    std::uint32_t dataLength = 0;
};

struct DriveAnswer {
    bool delivered = false;  // false: no answer at all (silent drive, transport fault)
    std::uint8_t status = 0;
    std::uint8_t sense[FIXED_SENSE_SIZE] = {};
    std::uint8_t senseLength = 0;
    std::uint32_t transferred = 0;
};

using DriveClock = std::function<std::uint64_t()>;

class SimulatedDrive {
  public:
    // Takes the durable state from the profile's state file when it exists; null with error set
    // when that file cannot be read.
    static std::unique_ptr<SimulatedDrive> Create(const DriveProfile& profile, DriveClock clock,
                                                  std::string& error);

    DriveAnswer Execute(const DriveCommand& command);

    const DriveProfile& Profile() const { return profile_; }
    std::string ReportedRevision() const;  // as INQUIRY bytes 32..35 show it
    bool KernelMode() const { return kernelMode_; }
    std::uint8_t KernelState() const { return kernelState_; }
    std::optional<StoredImage> LastNormalImage() const { return lastNormal_.Get(); }
    std::optional<StoredImage> LastKernelImage() const { return lastKernel_.Get(); }
    CommandLog& Log() { return log_; }
    const CommandLog& Log() const { return log_; }
    // The last failure to write the state file, once ("" when none).
    std::string TakeStateError();
    // Restarts so far, mode switches that open a download included.
    std::uint32_t Restarts() const { return restarts_; }
    // Whether the system lacks the drive now: gone_ms after its last restart.
    bool OffTheSystem() const;

  private:
    struct Stage {
        std::vector<std::uint8_t> bytes;
        // 1 for each byte a piece has put: bytes, not bits, so a piece is marked and counted a
        // block at a time.
        std::vector<std::uint8_t> written;
        std::uint32_t writtenCount = 0;
        explicit Stage(std::uint32_t size) : bytes(size, 0), written(size, 0) {}
        bool Complete() const { return writtenCount == bytes.size(); }
        void Clear();
        void Put(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);
    };

    // The summary of the last image a restart took, in room taken once so that a commit
    // allocates nothing.
    struct ImageRecord {
        StoredImage image;
        bool present = false;
        ImageRecord() { image.header.reserve(protocol::FIRMWARE_HEADER_SIZE); }
        void Take(const Stage& stage);
        void Set(const std::optional<StoredImage>& stored);
        std::optional<StoredImage> Get() const;
    };

    SimulatedDrive(const DriveProfile& profile, DriveClock clock);
    const char* Respond(const CdbFields& fields, const DriveCommand& command, std::uint32_t limit,
                        std::uint64_t now, DriveAnswer& answer);
    const char* Inquiry(const CdbFields& fields, const DriveCommand& command, std::uint32_t limit,
                        DriveAnswer& answer);
    const char* TestUnitReady(DriveAnswer& answer);
    const char* ReadBuffer(const CdbFields& fields, const DriveCommand& command,
                           std::uint32_t limit, DriveAnswer& answer);
    const char* WriteBuffer(const CdbFields& fields, const DriveCommand& command,
                            std::uint32_t limit, std::uint64_t now, DriveAnswer& answer);
    const char* ModeSwitch(std::uint64_t now, DriveAnswer& answer);
    const char* Commit(std::uint64_t now, DriveAnswer& answer);
    const char* RestartKernel(std::uint64_t now, DriveAnswer& answer);
    void Restart(std::uint64_t now);
    void Persist(DriveAnswer& answer);
    bool HardwareMatches(const Stage& stage) const;

    DriveProfile profile_;
    DriveClock clock_;
    FaultInjector faults_;
    CommandLog log_;
    std::string revision_;
    bool kernelMode_ = false;
    std::uint8_t kernelState_ = 0;
    bool unitAttention_ = false;
    std::uint64_t silentUntil_ = 0;
    std::uint32_t restarts_ = 0;
    std::uint64_t lastRestart_ = 0;
    Stage normal_{protocol::NORMAL_IMAGE_SIZE};
    Stage kernel_{protocol::KERNEL_IMAGE_SIZE};
    ImageRecord lastNormal_;
    ImageRecord lastKernel_;
    std::string stateError_;
};

}  // namespace simdrive
