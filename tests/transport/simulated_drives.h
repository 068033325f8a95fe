#pragma once
// Simulated drives put straight onto drive letters, and the device trace read back, for the
// transport's tests. Every test that uses them ends with platform::StopPlatform(), which closes
// leftover handles, clears the letters and closes the trace.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/devices/device_trace.h"
#include "platform/devices/drive_map_testing.h"
#include "platform/devices/sim/simulated_drive_target.h"
#include "platform/startup.h"
#include "platform/threads.h"
#include "simdrive/drive_profile.h"
#include "simdrive/simulated_drive.h"
#include "tests/support/hex_text.h"
#include "tests/support/temp_folder.h"

namespace transporttest {

// A drive that answers at once: no unit attention after power-on.
inline simdrive::DriveProfile QuietProfile() {
    simdrive::DriveProfile profile;
    profile.unitAttention = false;
    return profile;
}

inline std::shared_ptr<platform::devices::SimulatedDriveTarget> PutDrive(
    char letter, const simdrive::DriveProfile& profile = QuietProfile()) {
    std::string error;
    auto drive = simdrive::SimulatedDrive::Create(
        profile, [] { return platform::ClockMillis(); }, error);
    if (!drive) {
        throw std::runtime_error("simulated drive: " + error);
    }
    auto target = std::make_shared<platform::devices::SimulatedDriveTarget>(std::move(drive));
    platform::devices::testing::SetDriveTarget(letter, target);
    return target;
}

inline std::string Bytes(const void* bytes, std::size_t size) {
    return std::string(static_cast<const char*>(bytes), size);
}

// The CDBs that reached a drive, as hex, oldest first.
inline std::vector<std::string> ReceivedCdbs(
    const platform::devices::SimulatedDriveTarget& target) {
    std::vector<std::string> cdbs;
    for (const simdrive::CommandRecord& record : target.CommandLog()) {
        cdbs.push_back(testsupport::HexText(record.cdb, record.cdbLength));
    }
    return cdbs;
}

inline std::vector<nlohmann::json> ReadTrace(const std::string& path) {
    std::vector<nlohmann::json> events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json event = nlohmann::json::parse(line);
        // The first line names the recording, not a drive event.
        if (event.value("ev", "") != "recording") {
            events.push_back(std::move(event));
        }
    }
    return events;
}

// A test whose drives' conversation is traced into a file of its own folder.
class TracedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::StopPlatform();
        m_tracePath = (m_folder.Path() / "trace.jsonl").string();
        std::string error;
        ASSERT_TRUE(platform::devices::OpenDeviceTrace(m_tracePath, error)) << error;
    }
    void TearDown() override { platform::StopPlatform(); }

    std::vector<nlohmann::json> Trace() const { return ReadTrace(m_tracePath); }

  private:
    testsupport::TempFolder m_folder;
    std::string m_tracePath;
};

}  // namespace transporttest
