/*
 * Filters text for printing by walking it one UTF-8 sequence at a time. Valid, printable sequences
 * are copied as they are. Line ends become '\n'. Invalid bytes and control characters other than
 * '\n' and '\t' become the replacement sequence.
 */
#include "platform/headless/terminal_text.h"

namespace platform::headless {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at the start of text, 0 when there is none.
std::size_t SequenceLength(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // The minimum refuses overlong forms. For example, E0 80 80 decodes to 0, which is below
    // 0x800, so the result is 0 and the lead byte is treated as invalid.
    return codePoint < minimum || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

bool IsControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

}  // namespace

std::string TerminalText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = SequenceLength(text, codePoint);
        if (length == 1 && codePoint == '\r') {
            shown += '\n';
            // A CR LF pair is consumed together, so it gives one line break and not two.
            text.remove_prefix(text.starts_with("\r\n") ? 2 : 1);
            continue;
        }
        if (length == 0 || (IsControl(codePoint) && codePoint != '\n' && codePoint != '\t')) {
            shown += kReplacement;
            // An invalid byte is replaced and skipped on its own, so decoding resumes at the very
            // next byte.
            text.remove_prefix(length == 0 ? 1 : length);
            continue;
        }
        shown.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return shown;
}

}  // namespace platform::headless
