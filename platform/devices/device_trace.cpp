/*
 * Writes the device trace, one JSON line per event, to a single file shared under a mutex. An
 * atomic flag lets every Trace call return before touching the lock when no trace is open.
 * OpenDeviceTrace must come first: it writes the header line naming the format and the mapped
 * drives. CloseDeviceTrace clears the flag before it closes the file. Most events are built as
 * ordered JSON objects and dumped, but the pass-through line is assembled by hand into a reserved
 * string, from hex digits and decimal numbers only.
 */
#include "platform/devices/device_trace.h"

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/devices/drive_map.h"
#include "platform/native/sha256.h"
#include "platform/native/system_error.h"
#include "platform/resources.h"

namespace platform::devices {
namespace {

using Json = nlohmann::ordered_json;

// Data of at most this many bytes also appears in full under "data". Larger transfers show only
// their CRC and, when read in, the reply.
constexpr std::uint32_t kMaxDataShown = 256;

std::mutex g_mutex;
std::FILE* g_file = nullptr;
// Read without the lock by every Trace call. It is set only after the header is written, and
// cleared before the file closes.
std::atomic<bool> g_open{false};

// Room for a command line with up to 64 KB of data in (kept whole, twice the hex of 256 bytes),
// 255 sense bytes and 16 CDB bytes, so that writing one allocates nothing.
constexpr std::size_t kCommandLineRoom = 4096 + 2 * 65536;
// Reused for every command line under g_mutex, so its reserved capacity carries over from one line
// to the next.
std::string g_commandLine;

constexpr char kDigits[] = "0123456789abcdef";

// Two lower-case digits per byte, high nibble first: 0x3A gives "3a". A count of 0 appends nothing
// and reads no byte.
void AppendHex(std::string& line, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        line += kDigits[bytes[i] >> 4];
        line += kDigits[bytes[i] & 0x0F];
    }
}

// Always eight digits, zero-padded: 1 gives "00000001".
void AppendHex32(std::string& line, std::uint32_t value) {
    for (int shift = 28; shift >= 0; shift -= 4) {
        line += kDigits[(value >> shift) & 0x0F];
    }
}

void AppendNumber(std::string& line, std::uint64_t value) {
    // 20 characters hold the largest 64-bit value, 18446744073709551615.
    char digits[20];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    line.append(digits, end);
}

// ordered_json keeps insertion order, so every line begins with "ev" and then "t".
Json Event(const char* name, std::uint64_t t) {
    Json event;
    event["ev"] = name;
    event["t"] = t;
    return event;
}

void AddResult(Json& event, const CallResult& result) {
    event["err"] = result.err;
    event["ms"] = result.ms;
}

std::string HeaderLine() {
    Json header;
    header["ev"] = "recording";
    header["format"] = kRecordingFormat;
    header["version"] = kRecordingVersion;
    header["program"] = RecordingProgramVersion();
    header["system"] = native::SystemName();
    Json drives = Json::object();
    for (const auto& [letter, source] : MappedDriveSources()) {
        drives[std::string(1, letter)] = source;
    }
    header["drives"] = drives;
    // Invalid UTF-8 in a drive source is replaced instead of throwing.
    return header.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

void WriteLocked(const std::string& line) {
    // Once the trace is closed, the write does nothing.
    if (g_file == nullptr) {
        return;
    }
    std::fwrite(line.data(), 1, line.size(), g_file);
    // Flushed after each line, so the file holds every event written so far.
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

std::string RecordingProgramVersion() {
    const VersionBlock* block = Resources().version;
    if (block == nullptr) {
        return {};
    }
    std::string text;
    for (int part = 0; part < 4; ++part) {
        text += (part > 0 ? "." : "") + std::to_string(block->fileVersion[part]);
    }
    return text;
}

bool OpenDeviceTrace(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        error = "cannot create '" + path + "': " + std::strerror(errno);
        return false;
    }
    // Built before g_mutex is taken, so the drive map's lock is taken on its own and never inside
    // this one.
    const std::string header = HeaderLine();
    std::lock_guard lock(g_mutex);
    // Opening again closes the previous file, and the new one starts with its own header.
    if (g_file != nullptr) {
        std::fclose(g_file);
    }
    g_file = file;
    g_commandLine.reserve(kCommandLineRoom);
    WriteLocked(header);
    g_open.store(true);
    return true;
}

void CloseDeviceTrace() {
    std::lock_guard lock(g_mutex);
    // Cleared first, so new calls stop at the flag; a call already past it finds g_file null and
    // writes nothing.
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
               std::uint32_t handle, const CallResult& result) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json event = Event("open", t);
    event["path"] = std::string(path);
    event["letter"] = std::string(1, letter);
    std::string mask = "0x";
    AppendHex32(mask, access);
    event["access"] = mask;
    // Handle number 0 means the open failed and is written as null.
    event["h"] = handle != 0 ? Json(handle) : Json(nullptr);
    event["ok"] = result.ok;
    AddResult(event, result);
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

void TraceGone(std::uint64_t t, std::uint32_t handle, std::uint32_t err, std::uint64_t ms) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json event = Event("gone", t);
    event["h"] = handle;
    event["err"] = err;
    event["ms"] = ms;
    Write(event);
}

void TraceReopen(std::uint64_t t, std::uint32_t handle, std::string_view path,
                 const CallResult& result) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json event = Event("reopen", t);
    event["h"] = handle;
    event["path"] = std::string(path);
    event["ok"] = result.ok;
    AddResult(event, result);
    Write(event);
}

void TraceMediaChange(std::uint64_t t, std::uint32_t handle, std::uint8_t byte,
                      const CallResult& result) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json event = Event("mcn", t);
    event["h"] = handle;
    event["byte"] = byte;
    event["ok"] = result.ok;
    AddResult(event, result);
    Write(event);
}

void TraceQuery(const char* event, std::uint64_t t, std::uint32_t handle, const void* record,
                std::size_t recordSize, const CallResult& result) {
    if (!DeviceTraceOpen()) {
        return;
    }
    Json line = Event(event, t);
    line["h"] = handle;
    line["ok"] = result.ok;
    std::string bytes;
    // A failed query's record is written as an empty string.
    if (result.ok) {
        AppendHex(bytes, static_cast<const std::uint8_t*>(record), recordSize);
    }
    line["record"] = bytes;
    AddResult(line, result);
    Write(line);
}

void TraceCommand(std::uint64_t t, std::uint32_t handle, const SCSI_PASS_THROUGH_DIRECT& block,
                  const CallResult& result, std::uint8_t status, const std::uint8_t* sense,
                  std::uint8_t senseLength, const std::uint8_t* data, std::uint32_t dataMoved) {
    if (!DeviceTraceOpen()) {
        return;
    }
    // Capped at the Cdb array, since a block that PassThrough refused may carry any CdbLength.
    std::size_t cdbLength = block.CdbLength < sizeof block.Cdb ? block.CdbLength : sizeof block.Cdb;
    const bool in = block.DataIn == SCSI_IOCTL_DATA_IN;
    // Data counts as sent only for a data-out transfer with a nonzero length.
    const std::uint8_t* sent = in || block.DataTransferLength == 0 ? nullptr : data;
    // With no resolved buffer, nothing can be shown or hashed.
    if (data == nullptr) {
        dataMoved = 0;
    }
    if (sense == nullptr) {
        senseLength = 0;
    }
    // CRC-32 of the moved bytes, 0 when nothing moved.
    uLong crc = crc32(0L, Z_NULL, 0);
    if (dataMoved > 0) {
        crc = crc32(crc, data, dataMoved);
    }
    // Everything from here uses the shared line buffer, so the lock is held until the line is
    // written.
    std::lock_guard lock(g_mutex);
    std::string& line = g_commandLine;
    line.clear();
    // Every value appended is a number, a boolean or hex digits, so no JSON escaping is needed.
    line += R"({"ev":"cmd","t":)";
    AppendNumber(line, t);
    line += R"(,"h":)";
    AppendNumber(line, handle);
    line += R"(,"cdb":")";
    AppendHex(line, block.Cdb, cdbLength);
    line += in ? R"(","in":true)" : R"(","in":false)";
    line += R"(,"len":)";
    AppendNumber(line, block.DataTransferLength);
    line += R"(,"timeout":)";
    AppendNumber(line, block.TimeOutValue);
    line += result.ok ? R"(,"ok":true)" : R"(,"ok":false)";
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
    // What a replay needs besides: the reply whole, the data sent only as its digest.
    line += R"(,"moved":)";
    AppendNumber(line, dataMoved);
    line += R"(,"reply":")";
    // Only data read in is a reply; a data-out transfer shows an empty reply.
    if (in) {
        AppendHex(line, data, dataMoved);
    }
    line += R"(","sha256":")";
    if (sent != nullptr) {
        std::uint8_t digest[native::kSha256Size];
        // The digest covers the whole DataTransferLength the caller sent, not just the moved
        // count.
        native::Sha256(sent, block.DataTransferLength, digest);
        AppendHex(line, digest, sizeof digest);
    }
    line += R"(","err":)";
    AppendNumber(line, result.err);
    line += R"(,"ms":)";
    AppendNumber(line, result.ms);
    line += "}\n";
    WriteLocked(line);
}

}  // namespace platform::devices
