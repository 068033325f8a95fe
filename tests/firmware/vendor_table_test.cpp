/*
 * Checks the vendor name table and the mapping from an edition letter to a table index.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "firmware/firmware_layout.h"

namespace {

// Each name is padded with spaces to VENDOR_FIELD_SIZE, which these rows make eight characters.
TEST(VendorTable, HoldsTheFiveEightCharacterNames) {
    const char* const expected[VENDOR_COUNT] = {"Halvern ", "KERA    ", "TOLVEX  ", "ULMOR   ",
                                                "VESKA   "};
    for (int i = 0; i < VENDOR_COUNT; ++i) {
        EXPECT_EQ(g_strVendorNames[i], expected[i]) << "index " << i;
        EXPECT_EQ(g_strVendorNames[i].size(), VENDOR_FIELD_SIZE) << "index " << i;
    }
}

TEST(VendorIndexForLetter, MapsExactlyTheFiveUpperCaseEditionLetters) {
    const std::map<int, int> editions = {{'G', 0}, {'K', 1}, {'T', 2}, {'U', 3}, {'V', 4}};
    // Every byte value is tried, so lowercase letters and all other bytes must yield no index.
    for (int byte = 0; byte < 256; ++byte) {
        const std::optional<int> index = VendorIndexForLetter(static_cast<unsigned char>(byte));
        const auto edition = editions.find(byte);
        if (edition == editions.end()) {
            EXPECT_FALSE(index.has_value()) << "byte 0x" << std::hex << byte;
        } else {
            EXPECT_EQ(index, edition->second) << "letter " << char(byte);
        }
    }
}

TEST(VendorIndexForLetter, ForeignEditionsAreKnownByTheirVendorsInitial) {
    // Starts at 1 because index 0 is reached by G, and its name does not begin with G.
    for (int i = 1; i < VENDOR_COUNT; ++i) {
        const unsigned char initial = static_cast<unsigned char>(g_strVendorNames[i][0]);
        EXPECT_EQ(VendorIndexForLetter(initial), i) << g_strVendorNames[i];
    }
}

}  // namespace
