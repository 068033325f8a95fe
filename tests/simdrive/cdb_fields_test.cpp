/*
 * Checks how the simulated drive decodes command blocks. CdbLengthOfGroup maps an operation code's
 * group, its top three bits, to the block length of that group, or to none where the length is not
 * fixed. DecodeCdb reads fields from a block that may be shorter than its group requires and
 * reports whether it was complete.
 */
#include "simdrive/cdb_fields.h"

#include <gtest/gtest.h>

namespace {

TEST(CdbFields, LengthOfEachCommandGroup) {
    const struct {
        const char* name;
        std::uint8_t opcode;
        std::optional<std::size_t> length;
    } cases[] = {
        {"group 0: TEST UNIT READY", 0x00, 6},
        {"group 0: INQUIRY", 0x12, 6},
        {"group 1: WRITE BUFFER", 0x3b, 10},
        {"group 1: READ BUFFER", 0x3c, 10},
        {"group 2", 0x5a, 10},
        {"group 3 is reserved", 0x60, std::nullopt},
        {"group 3: variable length", 0x7f, std::nullopt},
        {"group 4", 0x88, 16},
        {"group 5", 0xa0, 12},
        {"group 6 is the vendor's", 0xc0, std::nullopt},
        {"group 7 is the vendor's", 0xff, std::nullopt},
    };
    // For example 0x88 >> 5 is group 4, which gives 16.
    for (const auto& c : cases) {
        EXPECT_EQ(simdrive::CdbLengthOfGroup(c.opcode), c.length) << c.name;
    }
}

TEST(CdbFields, AShortBlockIsIncompleteAndItsMissingFieldsReadAsZero) {
    // WRITE BUFFER, mode 7, buffer 0xF0; bytes 3-5 hold the offset 0x008000 and bytes 6-8 the
    // length 0x008000.
    const std::uint8_t writeBuffer[] = {0x3b, 0x07, 0xf0, 0x00, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00};
    const simdrive::CdbFields whole = simdrive::DecodeCdb(writeBuffer, sizeof writeBuffer);
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(whole.offset, 0x8000u);
    EXPECT_EQ(whole.length, 0x8000u);
    // Cut to 6 bytes, the offset's bytes are still present but the length's are not, so length
    // reads 0 and complete turns false.
    const simdrive::CdbFields cut = simdrive::DecodeCdb(writeBuffer, 6);
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(cut.offset, 0x8000u);
    EXPECT_EQ(cut.length, 0u);
}

}  // namespace
