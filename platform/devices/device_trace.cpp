#include "platform/devices/device_trace.h"

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <charconv>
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

// Room for the longest command line (256 data bytes, 255 sense bytes, 16 CDB bytes in hex), so
// that writing one allocates nothing.
constexpr std::size_t kCommandLineRoom = 2048;
std::string g_commandLine;

constexpr char kDigits[] = "0123456789abcdef";

void AppendHex(std::string& line, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        line += kDigits[bytes[i] >> 4];
        line += kDigits[bytes[i] & 0x0F];
    }
}

void AppendHex32(std::string& line, std::uint32_t value) {
    for (int shift = 28; shift >= 0; shift -= 4) {
        line += kDigits[(value >> shift) & 0x0F];
    }
}

void AppendNumber(std::string& line, std::uint64_t value) {
    char digits[20];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    line.append(digits, end);
}

Json Event(const char* name, std::uint64_t t) {
    Json event;
    event["ev"] = name;
    event["t"] = t;
    return event;
}

void WriteLocked(const std::string& line) {
    if (g_file == nullptr) {
        return;
    }
    std::fwrite(line.data(), 1, line.size(), g_file);
    std::fflush(g_file);
}

void Write(const Json& event) {
    // Paths are bytes: what is not UTF-8 shows as U+FFFD instead of failing the line.
    std::string line = event.dump(-1, ' ', false, Json::error_handler_t::replace);
    line += '\n';
    std::lock_guard lock(g_mutex);
    WriteLocked(line);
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
    g_commandLine.reserve(kCommandLineRoom);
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
    std::string mask = "0x";
    AppendHex32(mask, access);
    event["access"] = mask;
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

void TraceGone(std::uint64_t t, std::uint32_t handle, std::uint32_t err) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json event = Event("gone", t);
    event["h"] = handle;
    event["err"] = err;
    Write(event);
}

void TraceReopen(std::uint64_t t, std::uint32_t handle, std::string_view path, bool ok,
                 std::uint32_t err) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json event = Event("reopen", t);
    event["h"] = handle;
    event["path"] = std::string(path);
    event["ok"] = ok;
    event["err"] = err;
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

void TraceQuery(const char* event, std::uint64_t t, std::uint32_t handle, bool ok) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json line = Event(event, t);
    line["h"] = handle;
    line["ok"] = ok;
    Write(line);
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
    std::lock_guard lock(g_mutex);
    std::string& line = g_commandLine;
    line.clear();
    line += R"({"ev":"cmd","t":)";
    AppendNumber(line, t);
    line += R"(,"h":)";
    AppendNumber(line, handle);
    line += R"(,"cdb":")";
    AppendHex(line, block.Cdb, cdbLength);
    line += block.DataIn == SCSI_IOCTL_DATA_IN ? R"(","in":true)" : R"(","in":false)";
    line += R"(,"len":)";
    AppendNumber(line, block.DataTransferLength);
    line += R"(,"timeout":)";
    AppendNumber(line, block.TimeOutValue);
    line += ok ? R"(,"ok":true)" : R"(,"ok":false)";
    line += R"(,"status":)";
    AppendNumber(line, status);
    line += R"(,"sense":")";
    AppendHex(line, sense, senseLength);
    line += R"(","crc32":")";
    AppendHex32(line, static_cast<std::uint32_t>(crc));
    line += '"';
    if (dataMoved <= kMaxDataShown) {
        line += R"(,"data":")";
        AppendHex(line, data, dataMoved);
        line += '"';
    }
    line += "}\n";
    WriteLocked(line);
}

}  // namespace platform::devices
