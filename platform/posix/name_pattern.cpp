/*
 * Matches directory-search patterns against names and orders names as a search lists them.
 * Matching compares single bytes with ASCII letters folded, and lets '?' take a whole UTF-8
 * sequence. '*' keeps one backtrack point instead of recursing. NameMatches retries a ".*" pattern
 * without that suffix for dotless names, and NameBefore orders by folded bytes, then length, then
 * raw bytes.
 */
#include "platform/posix/name_pattern.h"

#include <cstddef>

namespace platform::posix {
namespace {

// Only ASCII letters fold; bytes from 0x80 up stay as they are, so non-ASCII letters match by
// exact bytes.
unsigned char Upper(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Length of the character that starts at name[at]: a lead byte and its continuation bytes.
std::size_t CharacterLength(std::string_view name, std::size_t at) {
    // Starting one past at means the result is at least 1, even when name[at] is itself a stray
    // continuation byte.
    std::size_t end = at + 1;
    while (end < name.size() && IsContinuationByte(name[end])) {
        ++end;
    }
    return end - at;
}

// Greedy matching with one backtrack point for the last '*': linear in practice, and no
// recursion that a long run of stars could blow up.
bool Matches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharacterLength(name, n);
        } else if (p < pattern.size() && Upper(pattern[p]) == Upper(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += CharacterLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool NameMatches(std::string_view pattern, std::string_view name) {
    if (Matches(pattern, name)) {
        return true;
    }
    // Example: "*.*" fails on "README" because the '.' is never met, then "*" matches it.
    if (pattern.ends_with(".*") && name.find('.') == std::string_view::npos) {
        return Matches(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

bool NameBefore(std::string_view left, std::string_view right) {
    std::size_t common = left.size() < right.size() ? left.size() : right.size();
    for (std::size_t i = 0; i < common; ++i) {
        if (Upper(left[i]) != Upper(right[i])) {
            return Upper(left[i]) < Upper(right[i]);
        }
    }
    // Names equal up to the shorter one's end put the shorter first: "AB" before "abc".
    if (left.size() != right.size()) {
        return left.size() < right.size();
    }
    // Same folded bytes and length: raw bytes decide, so "A" (0x41) comes before "a" (0x61).
    return left < right;
}

}  // namespace platform::posix
