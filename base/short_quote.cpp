#include "base/short_quote.h"

namespace base {

std::string ShortQuote(std::string_view text, std::size_t limit) {
    std::size_t end = text.size();
    if (end > limit) {
        end = limit;
        // Never end inside a character: back off over its continuation bytes (10xxxxxx), of
        // which a character has at most three.
        for (int i = 0; i < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++i) {
            --end;
        }
    }
    std::string shown;
    shown.reserve(end + 3);
    for (const char byte : text.substr(0, end)) {
        shown += static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F ? '?' : byte;
    }
    return end < text.size() ? shown + "..." : shown;
}

}  // namespace base
