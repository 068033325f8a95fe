/*
 * Reads a recording one line at a time: the first JSON object is the header, whose fields are all
 * checked before its format name and version, and each later line is one event read through
 * LineReader, which keeps only the first fault. ParseRecording follows open handles so that each
 * event lands in the stream of the letter its handle was opened on. It stops at the first bad
 * line, gives that line's number and leaves the recording empty. DescribeRequest writes an event's
 * request back as the short text a replay prints when it diverges.
 */
#include "platform/devices/replay/recording.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/devices/device_trace.h"

namespace platform::devices::replay {
namespace {

using Json = nlohmann::json;

// Lower-case hex digits indexed by value; HexDigit accepts only these, so upper-case hex in a
// recording is refused, and DescribeRequest writes with them.
constexpr char kDigits[] = "0123456789abcdef";

// A reason why a line cannot be replayed; empty while it can.
class LineReader {
  public:
    // Holds the event by reference, so the reader must not outlive the Json it reads. Each getter
    // returns a default (false, 0 or empty) on a bad field and records a fault, so callers read
    // every field and check Fault once.
    explicit LineReader(const Json& event) : event_(event) {}

    const std::string& Fault() const { return fault_; }

    bool Boolean(const char* name) {
        const Json* value = Field(name);
        if (value != nullptr && value->is_boolean()) {
            return value->get<bool>();
        }
        Fail(name, "true or false");
        return false;
    }

    // Only unsigned JSON integers pass: -1, 2.5 or, with max 255, 300 all fail as 'a number from 0
    // to 255'.
    std::uint32_t Number(const char* name, std::uint32_t max) {
        const Json* value = Field(name);
        if (value != nullptr && value->is_number_unsigned() && value->get<std::uint64_t>() <= max) {
            return static_cast<std::uint32_t>(value->get<std::uint64_t>());
        }
        Fail(name, "a number from 0 to " + std::to_string(max));
        return 0;
    }

    std::string Text(const char* name) {
        const Json* value = Field(name);
        if (value != nullptr && value->is_string()) {
            return value->get<std::string>();
        }
        Fail(name, "a text");
        return {};
    }

    // Two lower-case hex digits per byte, so "0a1b" gives {0x0a, 0x1b}. A missing field fails in
    // Text and yields an empty vector; an empty text passes as zero bytes.
    std::vector<std::uint8_t> Bytes(const char* name, std::size_t maxBytes) {
        std::string text = Text(name);
        std::vector<std::uint8_t> bytes;
        if (text.size() % 2 != 0 || text.size() / 2 > maxBytes) {
            Fail(name, "hex of at most " + std::to_string(maxBytes) + " bytes");
            return bytes;
        }
        for (std::size_t i = 0; i < text.size(); i += 2) {
            int high = HexDigit(text[i]);
            int low = HexDigit(text[i + 1]);
            if (high < 0 || low < 0) {
                Fail(name, "lower-case hex");
                return {};
            }
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
        }
        return bytes;
    }

    // Later failures are dropped, so a line reports the first field that failed, in reading order.
    void Fail(const std::string& name, const std::string& expected) {
        if (fault_.empty()) {
            fault_ = "\"" + name + "\" must be " + expected;
        }
    }

  private:
    static int HexDigit(char c) {
        for (int i = 0; i < 16; ++i) {
            if (kDigits[i] == c) {
                return i;
            }
        }
        return -1;
    }

    const Json* Field(const char* name) const {
        auto found = event_.find(name);
        return found == event_.end() ? nullptr : &*found;
    }

    const Json& event_;
    std::string fault_;
};

bool ReadHeader(const Json& header, Recording& recording, std::string& fault) {
    if (!header.is_object() || header.value("ev", Json()) != "recording") {
        fault = "not a velmtool recording (its first line names no format)";
        return false;
    }
    LineReader reader(header);
    std::string format = reader.Text("format");
    recording.version = static_cast<int>(reader.Number("version", 1000));
    recording.program = reader.Text("program");
    recording.system = reader.Text("system");
    const Json& drives = header.contains("drives") ? header["drives"] : Json();
    if (!drives.is_object()) {
        reader.Fail("drives", "an object");
    }
    for (const auto& [letter, source] : drives.items()) {
        if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z' ||
            recording.drives.find(letter[0]) != std::string::npos) {
            reader.Fail("drives", "an object of drive letters A to Z");
        } else {
            recording.drives += letter[0];
        }
    }
    // Field faults are reported before the format check, so a header with a bad field never gets
    // the format message.
    if (!reader.Fault().empty()) {
        fault = reader.Fault();
        return false;
    }
    if (format != kRecordingFormat) {
        fault = "format '" + format.substr(0, 40) + "' is not " + kRecordingFormat;
        return false;
    }
    if (recording.version < 1 || recording.version > kRecordingVersion) {
        fault = "format version " + std::to_string(recording.version) +
                " is not one this program reads (1 to " + std::to_string(kRecordingVersion) + ")";
        return false;
    }
    return true;
}

// A close needs nothing more and a gone reads only err; every other kind falls through to read ok
// and err. An unknown kind returns false with the reader's fault set.
bool ReadEvent(RecordedEvent& event, std::string& kind, LineReader& reader) {
    kind = reader.Text("ev");
    if (!reader.Fault().empty()) {
        return false;
    }
    if (kind == "open") {
        event.kind = EventKind::Open;
        std::string access = reader.Text("access");
        const char* digits = access.data() + 2;
        // Length and prefix are checked first, so from_chars parses exactly the eight digits after
        // 0x: "0xc0000000" gives 0xc0000000.
        if (access.size() != 10 || !access.starts_with("0x") ||
            std::from_chars(digits, digits + 8, event.access, 16).ptr != digits + 8) {
            reader.Fail("access", "0x and eight hex digits");
        }
    } else if (kind == "close") {
        event.kind = EventKind::Close;
        return true;
    } else if (kind == "gone") {
        event.kind = EventKind::Gone;
        event.err = reader.Number("err", std::numeric_limits<std::uint32_t>::max());
        return reader.Fault().empty();
    } else if (kind == "reopen") {
        event.kind = EventKind::Reopen;
        event.path = reader.Text("path");
        event.ms = reader.Number("ms", std::numeric_limits<std::uint32_t>::max());
    } else if (kind == "mcn") {
        event.kind = EventKind::MediaChange;
        event.byte = static_cast<std::uint8_t>(reader.Number("byte", 255));
    } else if (kind == "caps" || kind == "address") {
        event.kind = kind == "caps" ? EventKind::Capabilities : EventKind::Address;
        event.record = reader.Bytes("record", 64);
    } else if (kind == "cmd") {
        event.kind = EventKind::Command;
        event.cdb = reader.Bytes("cdb", 16);
        if (event.cdb.empty()) {
            reader.Fail("cdb", "1 to 16 bytes");
        }
        event.in = reader.Boolean("in");
        event.length = reader.Number("len", std::numeric_limits<std::uint32_t>::max());
        event.status = static_cast<std::uint8_t>(reader.Number("status", 255));
        event.sense = reader.Bytes("sense", 255);
        // moved may not exceed len, and the reply may only hold what came in: an in command with
        // len 2048 and moved 2048 allows up to 4096 hex digits, while an out command's reply must
        // be empty.
        event.moved = reader.Number("moved", event.length);
        event.reply = reader.Bytes("reply", event.in ? event.moved : 0);
        // Read as bytes only to check the hex and its size; the digest is kept as the text itself,
        // which a replay compares with the hex it computes.
        if (std::size_t digest = reader.Bytes("sha256", 32).size(); digest != 0 && digest != 32) {
            reader.Fail("sha256", "empty or 32 bytes");
        }
        event.sha256 = reader.Text("sha256");
        // An in command must answer with exactly the number of bytes it says were moved.
        if (event.in && event.reply.size() != event.moved) {
            reader.Fail("reply", "the " + std::to_string(event.moved) + " bytes moved");
        }
    } else {
        reader.Fail("ev", "open, close, mcn, caps, address, cmd, gone or reopen");
        return false;
    }
    event.ok = reader.Boolean("ok");
    event.err = reader.Number("err", std::numeric_limits<std::uint32_t>::max());
    return reader.Fault().empty();
}

}  // namespace

bool ParseRecording(std::string_view text, Recording& recording, std::string& error) {
    // Cleared first, and again on any failure, so the caller gets either a whole recording or an
    // empty one.
    recording = Recording{};
    // Handle number to the letter it was opened on, and the handles lost when their drive was not
    // found again.
    std::map<std::uint32_t, char> openHandles;
    std::set<std::uint32_t> lostHandles;
    int number = 0;
    bool headerRead = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view lineText = text.substr(0, end);
        // A last line without a newline is read as is; a trailing newline ends the loop with no
        // empty line, but a blank line inside the text fails.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        std::string fault;
        // Parses without exceptions: bad JSON comes back as a discarded value.
        const Json line = Json::parse(lineText, nullptr, false);
        if (line.is_discarded() || !line.is_object()) {
            fault = lineText.empty() ? "empty line" : "not a JSON object";
        } else if (!headerRead) {
            headerRead = ReadHeader(line, recording, fault);
        } else {
            RecordedEvent event;
            event.line = number;
            std::string kind;
            LineReader reader(line);
            if (ReadEvent(event, kind, reader)) {
                const Json& handle = line.contains("h") ? line["h"] : Json();
                // A failed open has no handle to follow but still goes to its letter's stream;
                // only a successful open registers its handle.
                if (event.kind == EventKind::Open) {
                    std::string letter = reader.Text("letter");
                    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') {
                        reader.Fail("letter", "one letter A to Z");
                    } else if (event.ok && !handle.is_number_unsigned()) {
                        reader.Fail("h", "the number of the handle opened");
                    } else {
                        if (event.ok) {
                            openHandles[handle.get<std::uint32_t>()] = letter[0];
                        }
                        recording.streams[letter[0]].push_back(std::move(event));
                    }
                } else if (!handle.is_number_unsigned() ||
                           !openHandles.contains(handle.get<std::uint32_t>())) {
                    // Any other event must name a handle opened earlier and not yet closed; a
                    // missing h shows as null.
                    fault = "handle " + handle.dump() + " is not open there";
                } else {
                    const std::uint32_t h = handle.get<std::uint32_t>();
                    // The failed reopen itself is still streamed, but later events on that handle,
                    // its close included, are left out of every stream.
                    const bool lost = event.kind == EventKind::Reopen && !event.ok;
                    if (!lostHandles.contains(h)) {
                        recording.streams[openHandles[h]].push_back(std::move(event));
                    }
                    if (lost) {
                        lostHandles.insert(h);
                    }
                    // A close frees the handle number, so a later open may use it again for
                    // another letter.
                    if (kind == "close") {
                        openHandles.erase(h);
                        lostHandles.erase(h);
                    }
                }
            }
            if (fault.empty()) {
                fault = reader.Fault();
            }
        }
        if (!fault.empty()) {
            error = "line " + std::to_string(number) + ": " + fault;
            recording = Recording{};
            return false;
        }
    }
    if (!headerRead) {
        error = "empty: not a velmtool recording";
        return false;
    }
    return true;
}

std::string DescribeRequest(const RecordedEvent& event) {
    switch (event.kind) {
        case EventKind::Open: {
            std::string access = "0x";
            // Eight nibbles, most significant first, so 0xC0000000 prints as "0xc0000000".
            for (int shift = 28; shift >= 0; shift -= 4) {
                access += kDigits[(event.access >> shift) & 0x0F];
            }
            return "open access " + access;
        }
        case EventKind::Close:
            return "close";
        case EventKind::MediaChange:
            return "mcn " + std::to_string(event.byte);
        case EventKind::Capabilities:
            return "caps";
        case EventKind::Address:
            return "address";
        case EventKind::Gone:
            return "gone";
        case EventKind::Reopen:
            return "reopen";
        case EventKind::Command:
            break;
    }
    std::string cdb;
    for (std::uint8_t byte : event.cdb) {
        cdb += kDigits[byte >> 4];
        cdb += kDigits[byte & 0x0F];
    }
    // A 2-byte cdb 12 00 reading 36 bytes gives "cmd cdb 1200 in 36"; the sha256 is added only
    // when data was sent.
    std::string text =
        "cmd cdb " + cdb + (event.in ? " in " : " out ") + std::to_string(event.length);
    if (!event.sha256.empty()) {
        text += " sha256 " + event.sha256;
    }
    return text;
}

}  // namespace platform::devices::replay
