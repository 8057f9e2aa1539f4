/*
 * Checks version 4 UUIDs both as text and as raw bytes. The random ones are drawn many times,
 * since a wrong version digit would still come out right by chance about once in 16.
 */
#include "platform/Uuid.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace zav {
namespace {

bool isUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

TEST(Uuid, textIsUpperCaseEightFourFourFourTwelveWithVersionFourAndTheStandardVariant) {
    for (int round = 0; round < 200; ++round) {
        const std::string text = newUuidText();
        ASSERT_EQ(text.size(), 36u) << text;
        for (std::size_t index = 0; index < text.size(); ++index) {
            // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23.
            if (index == 8 || index == 13 || index == 18 || index == 23) {
                ASSERT_EQ(text[index], '-') << text;
            } else {
                ASSERT_TRUE(isUpperHex(text[index])) << text;
            }
        }
        EXPECT_EQ(text[14], '4') << text;
        // Digit 19 is the upper half of byte 8, whose top bits are 10, leaving 8, 9, A or B.
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
    }
}

TEST(Uuid, versionAndVariantBitsAreSetWhateverTheRandomBytes) {
    for (int round = 0; round < 200; ++round) {
        const Uuid uuid = Uuid::random();
        EXPECT_EQ(uuid.bytes[6] >> 4, 4);
        EXPECT_EQ(uuid.bytes[8] >> 6, 2);
    }
}

TEST(Uuid, textShowsEveryByteInOrder) {
    // Byte 6 is 0x60, so this also shows that text() does not force the version.
    const Uuid uuid{
        {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60, 0x71, 0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
    EXPECT_EQ(uuid.text(), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
}

TEST(Uuid, freshUuidsDiffer) {
    std::set<std::string> seen;
    for (int round = 0; round < 1000; ++round) {
        seen.insert(newUuidText());
    }
    EXPECT_EQ(seen.size(), 1000u);
}

} // namespace
} // namespace zav
