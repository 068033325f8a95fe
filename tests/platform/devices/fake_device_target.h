/*
 * Stands in for the device layer's backend: the target hands out handles, and a handle answers
 * commands and control calls. The target and every handle it opens share one FakeDriveState
 * through a shared pointer. A test sets the answers there before a call and reads back what
 * arrived after it. Handles keep the open-handle count by incrementing it when built and
 * decrementing it when destroyed.
 */
#pragma once
// A drive behind a letter for tests of the device layer: it records what reaches it and answers
// as the test tells it. Execute neither allocates nor throws.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/device_backend.h"
#include "platform/native/system_error.h"

namespace devicetest {

struct FakeDriveState {
    // How it answers.
    bool openFails = false;
    bool capabilitiesOk = true;
    bool addressOk = true;
    bool mediaChangeOk = true;
    // Returned by GetCapabilities even when capabilitiesOk is false, so a failed query still fills
    // the caller's record. The same holds for address and addressOk.
    platform::IO_SCSI_CAPABILITIES capabilities{24, 0x10000, 17, 0, 1, 0, 0, 0, 0};
    platform::SCSI_ADDRESS address{8, 1, 0, 2, 0};
    // Returned unchanged by Execute. Any cutting of the transferred length or sense length to what
    // the request allows is left to the layer under test.
    platform::devices::ScsiOutcome outcome{true, 0, 0, 0};
    std::vector<std::uint8_t> sense;   // written into the request's sense room (up to capacity)
    std::vector<std::uint8_t> dataIn;  // copied into the data of a data-in request
    std::uint32_t systemError = 0;     // left as the system's error code by a failed command
    std::string warning;

    // What reached it.
    std::vector<std::uint32_t> openedAccess;
    int openHandles = 0;
    // Counts every Execute call, whatever the outcome. Tests compare against it to prove a request
    // did or did not reach the drive.
    int executed = 0;
    // Copied with its pointers, so tests can compare addresses. The CDB bytes are copied
    // separately into lastCdb because they need not outlive the call.
    platform::devices::ScsiRequest lastRequest{};
    std::array<std::uint8_t, 16> lastCdb{};
    std::vector<bool> mediaChangeCalls;
};

class FakeDeviceHandle : public platform::devices::DeviceHandle {
  public:
    explicit FakeDeviceHandle(std::shared_ptr<FakeDriveState> state) : state_(std::move(state)) {
        ++state_->openHandles;
    }
    ~FakeDeviceHandle() override { --state_->openHandles; }

    platform::devices::ScsiOutcome Execute(const platform::devices::ScsiRequest& request) override {
        FakeDriveState& state = *state_;
        ++state.executed;
        state.lastRequest = request;
        // At most 16 CDB bytes are kept, even if the request's length says more.
        std::memcpy(state.lastCdb.data(), request.cdb,
                    std::min<std::size_t>(request.cdbLength, 16));
        // Data is copied only into a data-in request that has a buffer, and never more than
        // dataLength. For example, nine bytes into a 96-byte request copies nine.
        if (request.direction == platform::devices::DataDirection::In && request.data &&
            !state.dataIn.empty()) {
            std::memcpy(request.data, state.dataIn.data(),
                        std::min<std::size_t>(state.dataIn.size(), request.dataLength));
        }
        if (request.sense && !state.sense.empty()) {
            std::memcpy(request.sense, state.sense.data(),
                        std::min<std::size_t>(state.sense.size(), request.senseCapacity));
        }
        if (!state.outcome.delivered) {
            // The system error is set only for an undelivered command, so a delivered one leaves
            // the caller's last error as it was.
            platform::native::SetSystemError(state.systemError);
        }
        return state.outcome;
    }
    bool GetCapabilities(platform::IO_SCSI_CAPABILITIES& capabilities) override {
        capabilities = state_->capabilities;
        return state_->capabilitiesOk;
    }
    bool GetAddress(platform::SCSI_ADDRESS& address) override {
        address = state_->address;
        return state_->addressOk;
    }
    bool ControlMediaChange(bool preventNotification) override {
        state_->mediaChangeCalls.push_back(preventNotification);
        return state_->mediaChangeOk;
    }

  private:
    std::shared_ptr<FakeDriveState> state_;
};

class FakeDeviceTarget : public platform::devices::DeviceTarget {
  public:
    explicit FakeDeviceTarget(std::shared_ptr<FakeDriveState> state) : state_(std::move(state)) {}
    // The access is recorded before the refusal, so failed opens also appear in openedAccess.
    std::unique_ptr<platform::devices::DeviceHandle> Open(std::uint32_t access) override {
        state_->openedAccess.push_back(access);
        if (state_->openFails) {
            return nullptr;
        }
        return std::make_unique<FakeDeviceHandle>(state_);
    }
    std::string StartupWarning() override { return state_->warning; }

  private:
    std::shared_ptr<FakeDriveState> state_;
};

}  // namespace devicetest
