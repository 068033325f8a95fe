/*
 * Shared helpers for reading the JSON files. FieldReader checks one value's type and range and
 * records the first fault as a one-line message. ParseJsonText turns a parse exception into a line
 * and column, ReadTextFile loads a whole file, and HexText writes the lowercase hex that Hex reads
 * back.
 */
#include "simdrive/json_fields.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/short_quote.h"

namespace simdrive {

// Keeps only the first fault, so a later call cannot overwrite the message. It always returns
// false, so callers can return its result directly.
bool FieldReader::Fail(const std::string& field, const std::string& fault) {
    if (error.empty()) {
        error = fileName + ": field '" + base::ShortQuote(field) + "': " + fault;
    }
    return false;
}

std::optional<std::uint32_t> FieldReader::Number(const std::string& field,
                                                 const nlohmann::json& value, std::uint32_t low,
                                                 std::uint32_t high) {
    const std::string expected =
        "expected a number " + std::to_string(low) + ".." + std::to_string(high);
    // Floats and non-numbers fail. Unsigned and signed values are compared separately in 64 bits,
    // so -1 is rejected rather than wrapped to a large unsigned number. For example, 300 against
    // 0..255 fails with "expected a number 0..255, not 300".
    if (!value.is_number_integer()) {
        Fail(field, expected);
        return std::nullopt;
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number >= low && number <= high) {
            return static_cast<std::uint32_t>(number);
        }
    } else {
        const auto number = value.get<std::int64_t>();
        if (number >= static_cast<std::int64_t>(low) && number <= static_cast<std::int64_t>(high)) {
            return static_cast<std::uint32_t>(number);
        }
    }
    Fail(field, expected + ", not " + value.dump());
    return std::nullopt;
}

std::optional<bool> FieldReader::Boolean(const std::string& field, const nlohmann::json& value) {
    if (!value.is_boolean()) {
        Fail(field, "expected true or false");
        return std::nullopt;
    }
    return value.get<bool>();
}

std::optional<std::string> FieldReader::Text(const std::string& field,
                                             const nlohmann::json& value) {
    if (!value.is_string()) {
        Fail(field, "expected a string");
        return std::nullopt;
    }
    return value.get<std::string>();
}

std::optional<std::string> FieldReader::Hex(const std::string& field, std::string_view hex,
                                            std::size_t length) {
    std::string bytes;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // Requires exactly two digits per byte, in either case, and a wrong length fails before the
    // loop runs. The loop stops at the first bad pair, and the bytes built so far are dropped.
    bool valid = hex.size() == 2 * length;
    for (std::size_t i = 0; valid && i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        valid = high >= 0 && low >= 0;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    if (!valid) {
        Fail(field, "expected " + std::to_string(length) + " bytes of hex (" +
                        std::to_string(2 * length) + " digits)");
        return std::nullopt;
    }
    return bytes;
}

std::optional<nlohmann::json> ParseJsonText(std::string_view text, const std::string& fileName,
                                            std::string& error) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& failure) {
        std::size_t line = 1;
        std::size_t column = 1;
        const std::size_t end =
            std::min<std::size_t>(failure.byte == 0 ? 0 : failure.byte - 1, text.size());
        for (std::size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        error = fileName + ": not valid JSON (line " + std::to_string(line) + ", column " +
                std::to_string(column) + ")";
        return std::nullopt;
    } catch (const nlohmann::json::out_of_range&) {
        // The parser throws this, not a parse error, for a number past what a double holds.
        error = fileName + ": not valid JSON (a number too large)";
        return std::nullopt;
    }
}

std::optional<std::string> ReadTextFile(const std::string& path, std::string& error) {
    std::error_code ignored;
    // A folder is checked first so that it gets its own message rather than whatever opening it as
    // a stream does.
    if (std::filesystem::is_directory(path, ignored)) {
        error = path + ": cannot read (a folder, not a file)";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    // Binary mode keeps the bytes as they are. bad() catches a read error, while reaching the end
    // only sets eof.
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        error = path + ": cannot read";
        return std::nullopt;
    }
    return text;
}

std::string HexText(const std::uint8_t* bytes, std::size_t length) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (std::size_t i = 0; i < length; ++i) {
        // The high nibble comes first, e.g. 0x1a gives "1a".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

}  // namespace simdrive
