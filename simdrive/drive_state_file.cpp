/*
 * Reads and writes a simulated drive's state as a JSON object of five fields. LoadDriveState walks
 * the keys with a FieldReader, requiring "revision" and leaving the rest at their defaults when
 * absent. ReadRevision and ReadImage accept the forms that BytesValue and ImageValue write, so a
 * saved state can be read back. SaveDriveState writes a temporary file and renames it over the
 * target, retrying the rename for about a second.
 */
#include "simdrive/drive_state_file.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "simdrive/json_fields.h"

namespace simdrive {
namespace {

using nlohmann::json;

// About a second of retries before a replace that keeps failing is reported.
constexpr int kReplaceAttempts = 500;

// Only bytes 0x20..0x7E count as printable. Bytes from 0x80 up fail whether char is signed (they
// are negative, below 0x20) or unsigned (above 0x7E).
bool Printable(const std::string& text) {
    for (char c : text) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// A revision is saved as plain text when it is printable and as {"hex":"..."} otherwise, the two
// forms ReadRevision accepts.
json BytesValue(const std::string& bytes) {
    if (Printable(bytes)) {
        return bytes;
    }
    return json{
        {"hex", HexText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())}};
}

json ImageValue(const std::optional<StoredImage>& image) {
    if (!image) {
        return nullptr;
    }
    // Eight lowercase hex digits plus the terminator, so 0x1a2b3c4d becomes "1a2b3c4d". ReadImage
    // reads the same digits back as 4 bytes.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", image->crc32);
    return json{{"size", image->size},
                {"crc32", crc},
                {"header", HexText(reinterpret_cast<const std::uint8_t*>(image->header.data()),
                                   image->header.size())}};
}

// null means no image and clears it. Otherwise all three members are read before returning, so the
// one reported is the first that fails in the order size, crc32, header.
bool ReadImage(FieldReader& reader, const std::string& name, const json& value,
               std::optional<StoredImage>& image) {
    if (value.is_null()) {
        image.reset();
        return true;
    }
    if (!value.is_object() || !value.contains("size") || !value.contains("crc32") ||
        !value.contains("header") || value.size() != 3) {
        return reader.Fail(name,
                           "expected null or {\"size\":N,\"crc32\":\"...\",\"header\":\"...\"}");
    }
    StoredImage read;
    auto size = reader.Number(name + ".size", value["size"], 0, 0xFFFFFFFF);
    auto crc = value["crc32"].is_string()
                   ? reader.Hex(name + ".crc32", value["crc32"].get<std::string>(), 4)
                   : std::nullopt;
    if (!value["crc32"].is_string()) {
        reader.Fail(name + ".crc32", "expected 4 bytes of hex (8 digits)");
    }
    const json& header = value["header"];
    std::optional<std::string> headerBytes;
    // The header may be empty or up to FIRMWARE_HEADER_SIZE bytes. Its byte length is taken as
    // half the digit count, so an odd number of digits fails inside Hex.
    if (!header.is_string() ||
        header.get<std::string>().size() > 2 * protocol::FIRMWARE_HEADER_SIZE) {
        reader.Fail(
            name + ".header",
            "expected at most " + std::to_string(protocol::FIRMWARE_HEADER_SIZE) + " bytes of hex");
    } else {
        headerBytes = reader.Hex(name + ".header", header.get<std::string>(),
                                 header.get<std::string>().size() / 2);
    }
    if (!size || !crc || !headerBytes) {
        return false;
    }
    read.size = *size;
    // Folds the 4 bytes big-endian to match the %08x form written, e.g. "1a2b3c4d" gives
    // 0x1a2b3c4d.
    for (char c : *crc) {
        read.crc32 = (read.crc32 << 8) | static_cast<std::uint8_t>(c);
    }
    read.header = *headerBytes;
    image = read;
    return true;
}

bool ReadRevision(FieldReader& reader, const json& value, std::string& revision) {
    if (value.is_object() && value.size() == 1 && value.contains("hex") &&
        value["hex"].is_string()) {
        auto bytes = reader.Hex("revision", value["hex"].get<std::string>(), 4);
        if (bytes) {
            revision = *bytes;
        }
        return bytes.has_value();
    }
    if (!value.is_string() || value.get<std::string>().size() != 4) {
        return reader.Fail("revision", "expected 4 characters or {\"hex\":\"...\"}");
    }
    revision = value.get<std::string>();
    return true;
}

}  // namespace

// state is cleared first, so any failure leaves it empty and only a complete read sets it.
bool LoadDriveState(const std::string& path, std::optional<DriveState>& state, std::string& error) {
    state.reset();
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        return true;
    }
    auto text = ReadTextFile(path, error);
    if (!text) {
        return false;
    }
    auto document = ParseJsonText(*text, path, error);
    if (!document) {
        return false;
    }
    if (!document->is_object()) {
        error = path + ": expected a JSON object (a simulated drive's state)";
        return false;
    }
    FieldReader reader{path, {}};
    DriveState read;
    // revision is the only required field; the kernel fields and the images keep their defaults
    // when absent.
    bool revisionSeen = false;
    for (const auto& [key, value] : document->items()) {
        bool ok = true;
        if (key == "revision") {
            ok = ReadRevision(reader, value, read.revision);
            revisionSeen = ok;
        } else if (key == "kernel_mode") {
            auto flag = reader.Boolean(key, value);
            ok = flag.has_value();
            read.kernelMode = flag.value_or(false);
        } else if (key == "kernel_state") {
            auto number = reader.Number(key, value, 0, 255);
            ok = number.has_value();
            read.kernelState = static_cast<std::uint8_t>(number.value_or(0));
        } else if (key == "normal_image") {
            ok = ReadImage(reader, key, value, read.normalImage);
        } else if (key == "kernel_image") {
            ok = ReadImage(reader, key, value, read.kernelImage);
        } else {
            ok = reader.Fail(key, "unknown field");
        }
        if (!ok) {
            error = reader.error;
            return false;
        }
    }
    if (!revisionSeen) {
        error = path + ": field 'revision': missing";
        return false;
    }
    state = read;
    return true;
}

bool SaveDriveState(const std::string& path, const DriveState& state, std::string& error) {
    const json document = {{"revision", BytesValue(state.revision)},
                           {"kernel_mode", state.kernelMode},
                           {"kernel_state", state.kernelState},
                           {"normal_image", ImageValue(state.normalImage)},
                           {"kernel_image", ImageValue(state.kernelImage)}};
    // A name of this process's own: two processes on one profile never write into one file, and
    // the rename puts one whole state in place.
    static std::atomic<unsigned> count{0};
    // The process id keeps processes apart, and the atomic counter keeps apart the threads and
    // successive saves of one process, e.g. state.json.tmp.4242.3.
    const std::string temporary =
        path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(++count);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = path + ": cannot save (" + std::strerror(errno) + ")";
            return false;
        }
        out << document.dump(2) << '\n';
        // Closing before the check brings out errors from buffered writes. A failed write removes
        // the half-written temporary.
        out.close();
        if (!out) {
            error = path + ": cannot save (the write failed)";
            std::remove(temporary.c_str());
            return false;
        }
    }
    // Windows refuses to replace a file while another writer's replace of it is under way; that
    // passes within moments, so the rename is tried again for a while before it counts as failed.
    std::error_code failure;
    // 500 tries with 2 ms sleeps take about a second. Each rename call resets failure, so after
    // the loop it holds the last attempt's result.
    for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
        std::filesystem::rename(temporary, path, failure);
        if (!failure) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (failure) {
        error = path + ": cannot replace (" + failure.message() + ")";
        // The temporary is removed, so a failed save leaves only the old file.
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace simdrive
