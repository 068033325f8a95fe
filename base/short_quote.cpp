#include "simdrive/short_quote.h"

namespace simdrive {

std::string ShortQuote(std::string_view text) {
    if (text.size() <= kShortQuoteBytes) {
        return std::string(text);
    }
    std::size_t end = kShortQuoteBytes;
    // Never end inside a character: back off over its continuation bytes (10xxxxxx), of which a
    // character has at most three.
    for (int i = 0; i < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++i) {
        --end;
    }
    return std::string(text.substr(0, end)) + "...";
}

}  // namespace simdrive
