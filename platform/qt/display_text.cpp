/*
 * Turns UTF-8 bytes into QStrings for the Qt window, dropping carriage returns. LogExtension lets
 * a growing log convert only its new bytes. It allows that only when the shown text ends on a
 * finished character that no later byte can change. EndsOnCharacter makes that check from the last
 * few bytes.
 */
#include "platform/qt/display_text.h"

namespace platform::qt {
namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The sequence length from a lead byte's high bits: 0xF0 and up 4, 0xE0 up 3, 0xC0 up 2.
int SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return lead >= 0xC0 ? 2 : 1;
}

// True when the last bytes of text complete a character that nothing appended can change.
bool EndsOnCharacter(std::string_view text) {
    if (text.empty()) {
        return true;
    }
    // A final '\r' could start a "\r\n" with the next bytes.
    if (text.back() == '\r') {
        return false;
    }
    std::size_t lead = text.size();
    int continuations = 0;
    // A UTF-8 character has at most three continuation bytes; stopping at four is enough to reject
    // longer runs.
    while (lead > 0 && continuations < 4 && IsContinuation(text[lead - 1])) {
        --lead;
        ++continuations;
    }
    // No continuation byte at the end: the last byte finishes a character only if it is ASCII,
    // since a trailing lead byte waits for more.
    if (continuations == 0) {
        return static_cast<unsigned char>(text.back()) < 0x80;
    }
    // Only continuation bytes, with no lead before them, is no finished character.
    if (lead == 0) {
        return false;
    }
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    // Example: "...E2 82 AC" has 2 continuations and lead 0xE2 of length 3, so it is finished;
    // "...E2 82" gives 3 versus 2, so it is not.
    return first >= 0xC0 && SequenceLength(first) == continuations + 1;
}

}  // namespace

QString DisplayText(std::string_view text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.remove(QLatin1Char('\r'));
    return shown;
}

std::optional<std::string_view> LogExtension(std::string_view shown, std::string_view next) {
    // Views of the same bytes (one growing buffer) need no comparing.
    const bool samePrefix = next.data() == shown.data() || next.starts_with(shown);
    if (next.size() < shown.size() || !samePrefix || !EndsOnCharacter(shown)) {
        return std::nullopt;
    }
    return next.substr(shown.size());
}

}  // namespace platform::qt
