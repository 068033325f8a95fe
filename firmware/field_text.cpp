/*
 * Reads a fixed-size byte field as text, stopping at the first NUL or after size bytes, whichever
 * comes first.
 */
#include <cstring>

#include "firmware/firmware_layout.h"

std::string FieldText(const unsigned char* bytes, std::size_t offset, std::size_t size) {
    const char* field = reinterpret_cast<const char*>(bytes + offset);
    return std::string(field, strnlen(field, size));
}
