#pragma once
// Reading typed fields out of a parsed JSON file, with one-line messages of the form
// "FILE: field 'NAME': FAULT".

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace simdrive {

struct FieldReader {
    const std::string& fileName;
    std::string error;  // the first fault found

    bool Fail(const std::string& field, const std::string& fault);
    // Numbers are JSON integers in [low, high].
    std::optional<std::uint32_t> Number(const std::string& field, const nlohmann::json& value,
                                        std::uint32_t low, std::uint32_t high);
    std::optional<bool> Boolean(const std::string& field, const nlohmann::json& value);
    std::optional<std::string> Text(const std::string& field, const nlohmann::json& value);
    // Bytes from lower-case or upper-case hex text of exactly `length` bytes.
    std::optional<std::string> Hex(const std::string& field, std::string_view hex,
                                   std::size_t length);
};

// Parses a whole file's text; on failure sets error to "FILE: not valid JSON (line L, column C)",
// or "FILE: not valid JSON (a number too large)".
std::optional<nlohmann::json> ParseJsonText(std::string_view text, const std::string& fileName,
                                            std::string& error);

// Reads a whole file; on failure sets error to "FILE: cannot read (REASON)".
std::optional<std::string> ReadTextFile(const std::string& path, std::string& error);

std::string HexText(const std::uint8_t* bytes, std::size_t length);

}  // namespace simdrive
