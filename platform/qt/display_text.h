#pragma once
// Narrow texts (UTF-8) as the Qt window shows them, and the fast path of a growing log.

#include <QString>
#include <optional>
#include <string_view>

namespace platform::qt {

// Bytes that are not UTF-8 become U+FFFD; "\r\n" is one line break and a lone '\r' shows nothing.
QString DisplayText(std::string_view text);

// The part of next after shown when next extends shown and showing that part after the shown text
// reads the same as showing next whole (shown does not end inside a character or a "\r\n");
// nullopt otherwise.
std::optional<std::string_view> LogExtension(std::string_view shown, std::string_view next);

}  // namespace platform::qt
