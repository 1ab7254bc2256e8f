// The option texts whose choice depends on more than one code.
#include <gtest/gtest.h>

#include "setup/option_texts.hpp"

namespace Korvel {
namespace {

TEST(OptionTexts, BackgroundByCodeAndSign) {
    struct Case { int nba, sign; std::size_t lines; const char* first; };
    // The sign picks the text as well as the code does: 1 reads the background from a file, while
    // -1 refines it with functions. Code 3 with a positive sign gives no line at all, so its case
    // has a count of 0 and an empty text that is not compared. For -8 the text shows the number of
    // points without the sign.
    for (auto c : {Case{0, 1, 1, " => Background refined by polynomial function"},
                   Case{1, 1, 1, " => Background read from file"},
                   Case{1, -1, 1, " => Background refined by Debye-like and Polynomial functions"},
                   Case{3, 1, 0, ""},
                   Case{8, -1, 1, " => Background interpolated by cubic splines between the    8 points given"}}) {
        const Text_Lines t = Background_Text(c.nba, c.sign);
        ASSERT_EQ(t.size(), c.lines) << c.nba << " " << c.sign;
        // The first line is read only where one is expected; the fatal size check above has
        // already stopped a list of any other length.
        if (c.lines) {
            EXPECT_EQ(t[0], c.first);
        }
    }
}

TEST(OptionTexts, ProfileSevenAndTwelveAskForTheAxialTables) {
    bool tables = false;
    const Text_Lines tof = Profile_Text(7, 1, tables);
    EXPECT_TRUE(tables);
    ASSERT_EQ(tof.size(), 3u);
    EXPECT_EQ(tof[2], "");
    const Text_Lines cw = Profile_Text(7, 0, tables);
    EXPECT_EQ(cw.size(), 9u);   // heading, seven asymmetry lines, an empty line
    const Text_Lines twelve = Profile_Text(12, 0, tables);
    EXPECT_EQ(twelve.size(), 3u + 7u + 1u);
    // The two profiles differ only in their headings, three lines for 12 and one for 7. Past
    // these, the seven asymmetry lines and the closing empty line must be equal, 3 + 8 = 11
    // against 1 + 8 = 9.
    EXPECT_EQ(Text_Lines(twelve.begin() + 3, twelve.end()), Text_Lines(cw.begin() + 1, cw.end()));
    // The flag was left true by the calls before, so finding it false below shows that a call
    // assigns it either way and does not merely raise it.
    EXPECT_TRUE(Profile_Text(3, 0, tables).empty());
    EXPECT_FALSE(tables);
}

TEST(OptionTexts, WavelengthBlockWritesTheAbsorptionKindOnlyWithMuR) {
    Wavelength_Block_Values v;
    v.lambda1 = 1.5406f;
    v.lambda2 = 1.5443f;
    v.absorption_kind = 2;
    Text_Lines out, sum;
    Wavelength_Block(v, out, sum);
    EXPECT_EQ(out[0], " => Wavelengths:  1.54060 1.54430");
    EXPECT_EQ(out.back(), " => Absorption correction (AC), muR-eff =   0.0000  0.0000");
    v.mur = 0.5f;
    // Both lists are emptied before the next call, so that back() cannot match a line left by the
    // call before.
    out.clear();
    sum.clear();
    Wavelength_Block(v, out, sum);
    EXPECT_EQ(sum.back(), " => AC : Cylinder Debye-Scherrer (Hewat formula)");
    // A muR of -99999999 (the float -1E8) is listed whole after a blank.
    v.mur = -99999999.0f;
    out.clear();
    sum.clear();
    Wavelength_Block(v, out, sum);
    EXPECT_EQ(out.back(), " => Absorption correction (AC), muR-eff =  -100000000.0000  0.0000");
}

TEST(OptionTexts, AnAsymmetryLimitBeyondEveryAngleIsListedAsTheLargestAngle) {
    // The limit is read at any size; beyond +-180 degrees it covers every
    // angle or none, as +-180 does, and the listing's field holds that.
    const auto listed = [](float asylim) {
        Wavelength_Block_Values v;
        v.asylim = asylim;
        Text_Lines out, sum;
        Wavelength_Block(v, out, sum);
        for (const std::string& l : out)
            if (l.find("Asymmetry") != std::string::npos) return l;
        // With no asymmetry line the empty text fails the comparison and shows in its message.
        return std::string();
    };
    EXPECT_EQ(listed(35.0f), " => Asymmetry correction for angles lower than   35.000 degrees");
    EXPECT_EQ(listed(9e18f), " => Asymmetry correction for angles lower than  180.000 degrees");
    EXPECT_EQ(listed(1e38f), " => Asymmetry correction for angles lower than  180.000 degrees");
    EXPECT_EQ(listed(-2147483648.0f), " => Asymmetry correction for angles lower than -180.000 degrees");
}

}  // namespace
}  // namespace Korvel
