/*
 * Checks the conversion between a toolkit's text offsets and QString's UTF-16 offsets when a
 * character takes two units.
 */
#include "platform/atspi/TextOffsets.h"

#include <gtest/gtest.h>

using tavo::TextOffsets;

TEST(TextOffsetsTest, ConvertsCharacterOffsetsAroundEmoji) {
    const QString text = QString::fromUtf8("a\xF0\x9F\x98\x80"
                                           "b"); // 3 characters, 4 UTF-16 units
    // The count decides the mode: 3 matches the characters, 4 the UTF-16 units.
    const TextOffsets characters(text, 3);
    EXPECT_FALSE(characters.countsUtf16Units());
    EXPECT_EQ(characters.toUtf16(2), 3);
    EXPECT_EQ(characters.toUtf16(3), 4);
    EXPECT_EQ(characters.fromUtf16(3), 2);
    // An offset past the end stops at the text's length, 4.
    EXPECT_EQ(characters.toUtf16(9), 4);

    // Toolkits that report UTF-16 units show it in their count.
    const TextOffsets units(text, 4);
    EXPECT_TRUE(units.countsUtf16Units());
    EXPECT_EQ(units.toUtf16(3), 3);
    EXPECT_EQ(units.fromUtf16(3), 3);
}
