#include "math/latin1.hpp"

#include <gtest/gtest.h>

using namespace LTCX_Latin1;

TEST(Latin1, AxisSignsBothWays) {
    // Angstrom 0xC5 is U+00C5 (C3 85), degree 0xB0 is U+00B0 (C2 B0).
    const std::string latin = "d (\xC5) 2T(\xB0)", utf8 = "d (\xC3\x85) 2T(\xC2\xB0)";
    EXPECT_EQ(Latin1_To_Utf8(latin), utf8);
    EXPECT_EQ(Utf8_To_Latin1(utf8), latin);
    EXPECT_EQ(File_Text_To_Utf8(latin), utf8);
    EXPECT_EQ(File_Text_To_Utf8(utf8), utf8);  // already UTF-8: kept
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(char(b));
    EXPECT_TRUE(Is_Utf8(Latin1_To_Utf8(all)));
    EXPECT_EQ(Utf8_To_Latin1(Latin1_To_Utf8(all)), all);
}

TEST(Latin1, OutsideThePageAndMalformed) {
    EXPECT_EQ(Utf8_To_Latin1("\xE2\x82\xAC" "5"), "?5");  // the euro sign has no Latin-1 byte
    EXPECT_EQ(Utf8_To_Latin1("a\xC3"), "a?");           // cut character
    EXPECT_FALSE(Is_Utf8("\xC0\x80"));                   // overlong form
    EXPECT_TRUE(Is_Utf8("plain"));
}
