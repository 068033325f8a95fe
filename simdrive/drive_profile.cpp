/*
 * Turns the text of a drive profile into a DriveProfile. ParseDriveProfile parses the JSON and
 * hands each top-level key to ReadField, which picks a reader for that field; the nested objects
 * (address, adapter and each fault rule) go through ReadNumberObject, ReadRule and ReadFail. Every
 * reader reports through one shared FieldReader, whose first recorded fault becomes the message,
 * and reading stops at the first field that fails. Values land in a fresh DriveProfile that starts
 * at its defaults, so absent fields keep them, and the caller's profile is replaced only when the
 * whole file reads. LoadDriveProfile reads the file and passes its folder on so that a relative
 * state path can be resolved.
 */
#include "simdrive/drive_profile.h"

#include <filesystem>

#include "base/short_quote.h"
#include "simdrive/json_fields.h"

namespace simdrive {
namespace {

using nlohmann::json;

// A byte field: a string (padded with blanks when `padded`), or {"hex":"..."} of the exact length.
std::optional<std::string> ByteField(FieldReader& reader, const std::string& field,
                                     const json& value, std::size_t length, bool padded) {
    // The object form must have exactly one member, "hex", holding a string. Hex then insists on
    // exactly 2*length digits, so a hex value is never padded.
    if (value.is_object()) {
        if (value.size() != 1 || !value.contains("hex") || !value["hex"].is_string()) {
            reader.Fail(field, "expected a string or {\"hex\":\"...\"}");
            return std::nullopt;
        }
        return reader.Hex(field, value["hex"].get<std::string>(), length);
    }
    if (!value.is_string()) {
        reader.Fail(field, "expected a string or {\"hex\":\"...\"}");
        return std::nullopt;
    }
    std::string text = value.get<std::string>();
    // Text of the exact length is kept as it is. Shorter text is accepted only for padded fields
    // and is filled out with blanks, e.g. vendor "ACME" becomes "ACME    " (8 bytes). Longer text
    // always fails.
    if (text.size() == length || (padded && text.size() < length)) {
        text.resize(length, ' ');
        return text;
    }
    reader.Fail(field, "'" + base::ShortQuote(text) + "' has " + std::to_string(text.size()) +
                           " characters, expected " + (padded ? "at most " : "") +
                           std::to_string(length));
    return std::nullopt;
}

// Looks the value up by name in a fixed table and returns its enum. The loop also collects every
// name, so a failure lists all of them. A value that is not a string matches no name and fails the
// same way.
template <typename Enum, std::size_t N>
std::optional<Enum> Choice(FieldReader& reader, const std::string& field, const json& value,
                           const std::pair<const char*, Enum> (&choices)[N]) {
    std::string names;
    for (const auto& [name, item] : choices) {
        if (value.is_string() && value.get<std::string>() == name) {
            return item;
        }
        names += names.empty() ? "" : ", ";
        names += name;
    }
    reader.Fail(field, "expected one of " + names);
    return std::nullopt;
}

// An object whose fields are numbers up to max, each stored in its slot; shape shows the whole
// object in the message of a fault.
template <typename Slot, std::size_t N>
bool ReadNumberObject(FieldReader& reader, const std::string& field, const json& value,
                      const std::pair<const char*, Slot*> (&slots)[N], std::uint32_t max,
                      const char* shape) {
    if (!value.is_object()) {
        return reader.Fail(field, std::string("expected ") + shape);
    }
    // Each key must name one slot, and keys left out keep the slot's current value, the struct
    // default. The inner loop runs over every slot even after a match, so that the unknown-field
    // message can list them all.
    for (const auto& [key, item] : value.items()) {
        Slot* slot = nullptr;
        std::string names;
        for (const auto& [name, candidate] : slots) {
            slot = key == name ? candidate : slot;
            names += (names.empty() ? "" : ", ") + std::string(name);
        }
        if (slot == nullptr) {
            return reader.Fail(field + "." + key, "unknown field (use " + names + ")");
        }
        // The range is 0..max, so the cast to Slot never cuts a value. The address caps every part
        // at 255 because its slots are bytes.
        auto number = reader.Number(field + "." + key, item, 0, max);
        if (!number) {
            return false;
        }
        *slot = static_cast<Slot>(*number);
    }
    return true;
}

bool ReadAddress(FieldReader& reader, const json& value, DriveAddress& address) {
    const std::pair<const char*, std::uint8_t*> slots[] = {{"port", &address.port},
                                                           {"path", &address.path},
                                                           {"target", &address.target},
                                                           {"lun", &address.lun}};
    return ReadNumberObject(reader, "address", value, slots, 255,
                            "{\"port\":1,\"path\":0,\"target\":0,\"lun\":0}");
}

bool ReadAdapter(FieldReader& reader, const json& value, AdapterLimits& adapter) {
    const std::pair<const char*, std::uint32_t*> slots[] = {
        {"max_transfer", &adapter.maxTransfer},
        {"max_pages", &adapter.maxPages},
        {"alignment_mask", &adapter.alignmentMask}};
    return ReadNumberObject(reader, "adapter", value, slots, 0xFFFFFFFF,
                            "{\"max_transfer\":65536,\"max_pages\":17,\"alignment_mask\":1}");
}

// Sets the rule's kind and its payload from one of four forms: {"short":N} for a transfer of N
// bytes (up to 0xFFFFFF), "status", "ioctl", or a triple that ParseSenseTriple accepts. The two
// words are tested before the triple is parsed, so they are never read as sense.
bool ReadFail(FieldReader& reader, const std::string& field, const json& value, FaultRule& rule) {
    const char* expected =
        "expected a sense triple \"kk/aa/qq\", \"status\", \"ioctl\" or {\"short\":N}";
    if (value.is_object()) {
        if (value.size() != 1 || !value.contains("short")) {
            return reader.Fail(field, expected);
        }
        auto length = reader.Number(field + ".short", value["short"], 0, 0xFFFFFF);
        if (!length) {
            return false;
        }
        rule.kind = FaultKind::Short;
        rule.shortLength = *length;
        return true;
    }
    if (!value.is_string()) {
        return reader.Fail(field, expected);
    }
    const std::string text = value.get<std::string>();
    if (text == "status") {
        rule.kind = FaultKind::Status;
    } else if (text == "ioctl") {
        rule.kind = FaultKind::Ioctl;
    } else if (auto sense = ParseSenseTriple(text)) {
        rule.kind = FaultKind::Sense;
        rule.sense = *sense;
    } else {
        return reader.Fail(field, std::string(expected) + ", not '" + base::ShortQuote(text) + "'");
    }
    return true;
}

// Fills one rule from its object and stops at the first bad key. "fail" must be present, while the
// other keys are optional and keep FaultRule's defaults. When buffer, mode, offset or count is
// left unset, that check is skipped and the rule matches more commands.
bool ReadRule(FieldReader& reader, const std::string& name, const json& value, FaultRule& rule) {
    static const std::pair<const char*, FaultCommand> commands[] = {
        {"inquiry", FaultCommand::Inquiry},
        {"test_unit_ready", FaultCommand::TestUnitReady},
        {"read_buffer", FaultCommand::ReadBuffer},
        {"write_buffer", FaultCommand::WriteBuffer},
        {"any", FaultCommand::Any}};
    if (!value.is_object()) {
        return reader.Fail(name, "expected a rule object");
    }
    if (!value.contains("fail")) {
        return reader.Fail(name + ".fail", "missing (every rule says how the command fails)");
    }
    for (const auto& [key, item] : value.items()) {
        const std::string field = name + "." + key;
        bool ok = true;
        if (key == "cmd") {
            auto command = Choice(reader, field, item, commands);
            ok = command.has_value();
            // value_or fills the slot only when Choice failed, and then ok is false and the loop
            // returns, so that fallback is never kept.
            rule.command = command.value_or(FaultCommand::Any);
        } else if (key == "buffer" || key == "mode") {
            // buffer and mode share the range 0..255 and differ only in which optional they fill.
            // Setting either one makes the rule match only READ or WRITE BUFFER (see Matches in
            // the fault injector).
            auto number = reader.Number(field, item, 0, 255);
            ok = number.has_value();
            (key == "buffer" ? rule.buffer : rule.mode) =
                static_cast<std::uint8_t>(number.value_or(0));
        } else if (key == "offset") {
            // offset accepts 0..0xFFFFFF, while skip and count accept any 32-bit value. A count
            // given as 0 is still set, so that rule never fires.
            auto number = reader.Number(field, item, 0, 0xFFFFFF);
            ok = number.has_value();
            rule.offset = number.value_or(0);
        } else if (key == "skip") {
            auto number = reader.Number(field, item, 0, 0xFFFFFFFF);
            ok = number.has_value();
            rule.skip = number.value_or(0);
        } else if (key == "count") {
            auto number = reader.Number(field, item, 0, 0xFFFFFFFF);
            ok = number.has_value();
            rule.count = number.value_or(0);
        } else if (key == "fail") {
            ok = ReadFail(reader, field, item, rule);
        } else {
            return reader.Fail(field,
                               "unknown field (use cmd, buffer, mode, offset, skip, count, fail)");
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Sends one top-level key to its reader and stores the result only if it read; a key that no
// branch handles is an unknown field. The name tables are static, so they are built once.
bool ReadField(FieldReader& reader, const std::string& key, const json& value,
               DriveProfile& profile) {
    static const std::pair<const char*, DiscState> discs[] = {
        {"none", DiscState::None},
        {"loaded", DiscState::Loaded},
        {"becoming_ready", DiscState::BecomingReady}};
    static const std::pair<const char*, OpenBehaviour> opens[] = {
        {"ok", OpenBehaviour::Ok},
        {"fail", OpenBehaviour::Fail},
        {"caps_fail", OpenBehaviour::CapsFail},
        {"address_fail", OpenBehaviour::AddressFail}};
    static const std::pair<const char*, SenseTriple> noDiscSenses[] = {
        {"02/3a/00", SENSE_NO_MEDIUM}, {"02/04/02", SENSE_INIT_REQUIRED}};

    // store writes the slot only when the optional holds a value and reports whether it did, so
    // each branch can return the reader's verdict in one line.
    auto store = [](auto& slot, const auto& read) {
        if (read) {
            slot = *read;
        }
        return read.has_value();
    };
    if (key == "vendor")
        return store(profile.vendor, ByteField(reader, key, value, 8, true));
    if (key == "product")
        return store(profile.product, ByteField(reader, key, value, 16, true));
    // Revisions are taken verbatim and never padded: exactly 4 characters, e.g. "1.20". Unlike the
    // ByteField fields, they have no hex form here.
    if (key == "revision" || key == "committed_revision") {
        auto text = reader.Text(key, value);
        if (text && text->size() != 4) {
            return reader.Fail(key, "'" + base::ShortQuote(*text) + "' has " +
                                        std::to_string(text->size()) + " characters, expected 4");
        }
        return store(key == "revision" ? profile.revision : profile.committedRevision, text);
    }
    // The information block's fields are unpadded: a string must be exactly 8 characters, or the
    // value must be {"hex":...} with 16 digits.
    if (key == "hardware_version") {
        return store(profile.hardwareVersion, ByteField(reader, key, value, 8, false));
    }
    if (key == "primary_vendor") {
        return store(profile.primaryVendor, ByteField(reader, key, value, 8, false));
    }
    if (key == "secondary_vendor") {
        return store(profile.secondaryVendor, ByteField(reader, key, value, 8, false));
    }
    if (key == "inquiry_length") {
        // inquiry_length is capped at MAX_INQUIRY_LENGTH, and info_length at the protocol's
        // information block size.
        return store(profile.inquiryLength, reader.Number(key, value, 0, MAX_INQUIRY_LENGTH));
    }
    if (key == "info_length") {
        return store(profile.infoLength, reader.Number(key, value, 0, protocol::DRIVE_INFO_SIZE));
    }
    if (key == "kernel_state") {
        // The number is read as 0..255 and narrowed by hand, since the reader returns 32 bits and
        // the field is a byte.
        auto number = reader.Number(key, value, 0, 255);
        profile.kernelState = static_cast<std::uint8_t>(number.value_or(0));
        return number.has_value();
    }
    if (key == "kernel_mode")
        return store(profile.kernelMode, reader.Boolean(key, value));
    if (key == "unit_attention")
        return store(profile.unitAttention, reader.Boolean(key, value));
    if (key == "commit_fails")
        return store(profile.commitFails, reader.Boolean(key, value));
    // The three delays are in milliseconds and are capped at 600000.
    if (key == "restart_ms")
        return store(profile.restartMs, reader.Number(key, value, 0, 600000));
    if (key == "switch_ms")
        return store(profile.switchMs, reader.Number(key, value, 0, 600000));
    if (key == "gone_ms")
        return store(profile.goneMs, reader.Number(key, value, 0, 600000));
    if (key == "disc")
        return store(profile.disc, Choice(reader, key, value, discs));
    if (key == "open")
        return store(profile.open, Choice(reader, key, value, opens));
    // Only the two listed triples are allowed as the answer when there is no disc. They are
    // written in the same kk/aa/qq form as fault rules.
    if (key == "no_disc_sense") {
        return store(profile.noDiscSense, Choice(reader, key, value, noDiscSenses));
    }
    if (key == "address")
        return ReadAddress(reader, value, profile.address);
    if (key == "adapter")
        return ReadAdapter(reader, value, profile.adapter);
    if (key == "state") {
        auto text = reader.Text(key, value);
        // An empty string is refused because an empty statePath means nothing persists; leaving
        // the field out is how to ask for that.
        if (text && text->empty()) {
            return reader.Fail(key, "expected a file path, not an empty text");
        }
        return store(profile.statePath, text);
    }
    if (key == "faults") {
        if (!value.is_array()) {
            return reader.Fail(key, "expected a list of rules");
        }
        // Rules are appended in file order, and that order matters because the injector lets the
        // first rule whose window holds a command decide. The index goes into the field name, e.g.
        // faults[2].cmd, and the first bad rule stops the read.
        for (std::size_t i = 0; i < value.size(); ++i) {
            FaultRule rule;
            if (!ReadRule(reader, "faults[" + std::to_string(i) + "]", value[i], rule)) {
                return false;
            }
            profile.faults.push_back(rule);
        }
        return true;
    }
    return reader.Fail(key, "unknown field");
}

}  // namespace

bool ParseDriveProfile(std::string_view text, const std::string& fileName,
                       const std::string& folder, DriveProfile& profile, std::string& error) {
    auto document = ParseJsonText(text, fileName, error);
    if (!document) {
        return false;
    }
    if (!document->is_object()) {
        error = fileName + ": expected a JSON object of profile fields";
        return false;
    }
    DriveProfile read;
    // A fresh reader for each parse: its error stays empty until the first Fail and is copied out
    // on failure.
    FieldReader reader{fileName, {}};
    for (const auto& [key, value] : document->items()) {
        if (!ReadField(reader, key, value, read)) {
            error = reader.error;
            return false;
        }
    }
    // Resolves a relative state path against the profile's folder, e.g. folder "profiles" and
    // state "mrx.state" give "profiles/mrx.state". Absolute paths are kept as they are.
    if (!read.statePath.empty() && std::filesystem::path(read.statePath).is_relative()) {
        read.statePath = (std::filesystem::path(folder) / read.statePath).string();
    }
    // The caller's profile changes only here, after every field has read.
    profile = std::move(read);
    return true;
}

bool LoadDriveProfile(const std::string& path, DriveProfile& profile, std::string& error) {
    auto text = ReadTextFile(path, error);
    if (!text) {
        return false;
    }
    // The parent_path of a bare file name is empty, so its relative state path stays relative to
    // the working folder.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return ParseDriveProfile(*text, path, folder, profile, error);
}

}  // namespace simdrive
