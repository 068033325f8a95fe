#pragma once
// The system reads sense in fixed format (key at byte 2, ASC and ASCQ at bytes 12 and 13); Linux
// hands on whatever format the drive chose.

#include <cstdint>

namespace platform::devices::sg {

// Rewrites descriptor-format sense (response code 0x72/0x73, length bytes at sense) in place as
// fixed-format sense within capacity bytes and returns its new length (18, or capacity when
// smaller). Any other sense is left as it is and length returned.
std::uint8_t ToFixedFormatSense(std::uint8_t* sense, std::uint8_t length, std::uint8_t capacity);

}  // namespace platform::devices::sg
