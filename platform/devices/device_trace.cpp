#include "platform/devices/device_trace.h"

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

namespace platform::devices {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::uint32_t kMaxDataShown = 256;

std::mutex g_mutex;
std::FILE* g_file = nullptr;
std::atomic<bool> g_open{false};

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(count * 2, '0');
    for (std::size_t i = 0; i < count; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string Hex32(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

Json Event(const char* name, std::uint64_t t) {
    Json event;
    event["ev"] = name;
    event["t"] = t;
    return event;
}

void Write(const Json& event) {
    // Paths are bytes: what is not UTF-8 shows as U+FFFD instead of failing the line.
    std::string line = event.dump(-1, ' ', false, Json::error_handler_t::replace);
    line += '\n';
    std::lock_guard lock(g_mutex);
    if (g_file == nullptr) {
        return;
    }
    std::fwrite(line.data(), 1, line.size(), g_file);
    std::fflush(g_file);
}

}  // namespace

bool OpenDeviceTrace(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        error = "cannot create '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::lock_guard lock(g_mutex);
    if (g_file != nullptr) {
        std::fclose(g_file);
    }
    g_file = file;
    g_open.store(true);
    return true;
}

void CloseDeviceTrace() {
    std::lock_guard lock(g_mutex);
    g_open.store(false);
    if (g_file != nullptr) {
        std::fclose(g_file);
        g_file = nullptr;
    }
}

bool DeviceTraceOpen() {
    return g_open.load();
}

void TraceOpen(std::uint64_t t, std::string_view path, char letter, std::uint32_t access,
               std::uint32_t handle, bool ok) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json event = Event("open", t);
    event["path"] = std::string(path);
    event["letter"] = std::string(1, letter);
    event["access"] = "0x" + Hex32(access);
    event["h"] = handle != 0 ? Json(handle) : Json(nullptr);
    event["ok"] = ok;
    Write(event);
}

void TraceClose(std::uint64_t t, std::uint32_t handle) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json event = Event("close", t);
    event["h"] = handle;
    Write(event);
}

void TraceMediaChange(std::uint64_t t, std::uint32_t handle, std::uint8_t byte, bool ok) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json event = Event("mcn", t);
    event["h"] = handle;
    event["byte"] = byte;
    event["ok"] = ok;
    Write(event);
}

void TraceCapabilities(std::uint64_t t, std::uint32_t handle, bool ok) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json event = Event("caps", t);
    event["h"] = handle;
    event["ok"] = ok;
    Write(event);
}

void TraceAddress(std::uint64_t t, std::uint32_t handle, bool ok) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json event = Event("address", t);
    event["h"] = handle;
    event["ok"] = ok;
    Write(event);
}

void TraceCommand(std::uint64_t t, std::uint32_t handle, const SCSI_PASS_THROUGH_DIRECT& block,
                  bool ok, std::uint8_t status, const std::uint8_t* sense, std::uint8_t senseLength,
                  const std::uint8_t* data, std::uint32_t dataMoved) {
    if (!DeviceTraceOpen()) {
        return;
    }
    std::size_t cdbLength = block.CdbLength < sizeof block.Cdb ? block.CdbLength : sizeof block.Cdb;
    if (data == nullptr) {
        dataMoved = 0;
    }
    if (sense == nullptr) {
        senseLength = 0;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    if (dataMoved > 0) {
        crc = crc32(crc, data, dataMoved);
    }
    Json event = Event("cmd", t);
    event["h"] = handle;
    event["cdb"] = Hex(block.Cdb, cdbLength);
    event["in"] = block.DataIn == SCSI_IOCTL_DATA_IN;
    event["len"] = block.DataTransferLength;
    event["timeout"] = block.TimeOutValue;
    event["ok"] = ok;
    event["status"] = status;
    event["sense"] = Hex(sense, senseLength);
    event["crc32"] = Hex32(static_cast<std::uint32_t>(crc));
    if (dataMoved <= kMaxDataShown) {
        event["data"] = Hex(data, dataMoved);
    }
    Write(event);
}

}  // namespace platform::devices
