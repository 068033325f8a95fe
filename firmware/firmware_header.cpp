/*
 * Reads a header field as text, stopping at the first NUL or after size bytes of it.
 */
#include <cstring>

#include "firmware/firmware_layout.h"

std::string HeaderFieldText(const FirmwareHeader& header, std::size_t offset, std::size_t size) {
    const char* field = reinterpret_cast<const char*>(header.bytes + offset);
    return std::string(field, strnlen(field, size));
}
