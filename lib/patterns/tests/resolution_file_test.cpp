/*
 * Reads resolution files of three layouts, first whole and then through the pieces that take their
 * lines apart. The whole-file tests hand a text to Read, which fills a Resolution_File and returns
 * an error that tells the failure, the line and the file. The keyword tests go below that: Lines
 * delivers cut and shifted lines, Keyword_Of and After split a line into its keyword and the rest,
 * and Numbers, Rows and Values_Over_Lines turn text into values. A Position carries the place in
 * the stream from one Lines to the next. The last test reads fixture files from disk.
 */
#include "patterns/resolution_file.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace R = LTCX_Resolution_File;

namespace {

// The text comes from memory, and "inst.irf" is just the name that errors carry back in e.file.
// Bank 0, the default, selects no single bank.
R::Read_Error Read(const std::string& text, R::Layout layout, R::Resolution_File& r, int bank = 0) {
    return R::Read_Text(text, "inst.irf", layout, bank, r);
}

}  // namespace

TEST(ResolutionFile, AngularKeywordsThenCoefficients) {
    R::Resolution_File r;
    const auto e = Read(
        "  D1B resolution\n! comment\nJOBT NEUT\nWAVE 1.5406 1.5444 0.5\nASYM 0.02, 0.03\n"
        "GEOM BRAG\n# more\n0.1 -0.2 0.3 0.004 0.05 0.6\nJOBT XR\n",
        R::Layout::Angular, r);
    // The error converts to true on failure, so a good read is asserted false.
    ASSERT_FALSE(e);
    EXPECT_EQ(r.title, "D1B resolution");
    EXPECT_TRUE(r.kept_given[R::JOBT]);
    // What is kept starts right behind the keyword, its blank included.
    EXPECT_EQ(r.kept[R::JOBT], " NEUT");  // reading stops at the coefficients
    EXPECT_EQ(r.kept[R::GEOM], " BRAG");
    EXPECT_TRUE(r.wave_given);
    EXPECT_EQ(r.wave_text, " 1.5406 1.5444 0.5");
    // A comma separates values as a blank does: "0.02, 0.03" fills S_L, then D_L.
    EXPECT_FLOAT_EQ(r.S_L, 0.02f);
    EXPECT_FLOAT_EQ(r.D_L, 0.03f);
    ASSERT_TRUE(r.coefficients_given);
    EXPECT_EQ(r.coefficients, (std::array<float, 6>{0.1f, -0.2f, 0.3f, 0.004f, 0.05f, 0.6f}));
}

TEST(ResolutionFile, TableGrowsWithItsCount) {
    // The number alone on its line is the count of rows that follow. Row 120 reads "120.0 0.1
    // 120e-3", hence hl[120] = 0.120 below.
    std::string text = "title\n! tth hg hl\nWAVE 1.54\n150\n";
    for (int i = 0; i < 150; ++i) text += std::to_string(i) + ".0 0.1 " + std::to_string(i) + "e-3\n";
    R::Resolution_File r;
    ASSERT_FALSE(Read(text, R::Layout::Table, r));
    ASSERT_EQ(r.tth.size(), 150u);  // more rows than the old fixed 100
    EXPECT_FLOAT_EQ(r.tth[149], 149.0f);
    EXPECT_FLOAT_EQ(r.hl[120], 0.120f);
    EXPECT_TRUE(r.wave_given);
}

TEST(ResolutionFile, TimeOfFlightBanks) {
    const std::string text =
        "HRPD banks\n! bank 1\nD2TOF 9000.5 extra\nSIGMA 1 2 3\nGAMMA 4 5 6\nALFBE 0.1 0.2 0.3 0.4\nEND\n"
        "! bank 2\nTOFRG 1000 5 90000\nD2TOF 7000.25\nSIGMA 7 8 9\nGAMMA 0 0 0\nALFBE 1 2 3 4\nALFBT 5 6 7 8\nEND\n";
    R::Resolution_File r;
    ASSERT_FALSE(Read(text, R::Layout::Time_Of_Flight, r, 1));
    // The value is the first number of the line, while kept holds the whole rest, the extra word
    // too.
    EXPECT_FLOAT_EQ(r.d2tof, 9000.5f);
    EXPECT_EQ(r.kept[R::D2TOF], " 9000.5 extra");
    EXPECT_EQ(r.sigma, (std::array<float, 3>{1, 2, 3}));
    // TOFRG stands in bank 2 alone, so reading bank 1 must not pick it up.
    EXPECT_FALSE(r.kept_given[R::TOFRG]);
    ASSERT_FALSE(Read(text, R::Layout::Time_Of_Flight, r, 2));
    EXPECT_FLOAT_EQ(r.d2tof, 7000.25f);
    EXPECT_EQ(r.alfbt, (std::array<float, 4>{5, 6, 7, 8}));
    ASSERT_FALSE(Read(text, R::Layout::Time_Of_Flight, r, 0));  // every bank: the last wins
    EXPECT_EQ(r.sigma, (std::array<float, 3>{7, 8, 9}));
    EXPECT_EQ(r.banks, 2);
    // The text has two banks; asking for a third is a failure of its own kind, not a fall back to
    // the last one.
    const auto e = Read(text, R::Layout::Time_Of_Flight, r, 3);
    EXPECT_EQ(e.failure, R::Failure::No_Bank);
    EXPECT_EQ(e.file, "inst.irf");
}

TEST(ResolutionFile, BadLinesNameTheLine) {
    struct Case {
        const char* text;
        R::Layout layout;
        R::Failure failure;
        int line;
    };
    const Case cases[] = {
        {"t\nJOBT XR\n0.1 0.2 x 0 0 0\n", R::Layout::Angular, R::Failure::Values, 3},
        {"t\n0.1 0.2 0.3\n", R::Layout::Angular, R::Failure::Values, 2},
        {"t\nASYM 0.1\n1 2 3 4 5 6\n", R::Layout::Angular, R::Failure::Values, 2},
        {"t\n! only comments\n", R::Layout::Angular, R::Failure::Values, 2},
        {"t\n1 2 nan 4 5 6\n", R::Layout::Angular, R::Failure::Values, 2},
        {"t\nWAVE 1.54\n2.5\n", R::Layout::Table, R::Failure::Number_Of_Points, 3},
        {"t\n-3\n", R::Layout::Table, R::Failure::Number_Of_Points, 2},
        {"t\n3\n10 0.1 0.01\n20 0.1\n30 0.1 0.01\n", R::Layout::Table, R::Failure::Table_Values, 4},
        {"t\n3\n10 0.1 0.01\n20 0.1 0.01\n", R::Layout::Table, R::Failure::Table_Values, 5},
        {"t\nSIGMA 1 2\n", R::Layout::Time_Of_Flight, R::Failure::Values, 2},
        {"t\nD2TOF\n", R::Layout::Time_Of_Flight, R::Failure::Values, 2},
        {"", R::Layout::Angular, R::Failure::Values, 1},
    };
    for (const Case& c : cases) {
        R::Resolution_File r;
        const auto e = Read(c.text, c.layout, r);
        EXPECT_EQ(e.failure, c.failure) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text;
    }
    R::Resolution_File r;
    EXPECT_EQ(R::Read("/nonexistent/inst.irf", R::Layout::Angular, 0, r).failure, R::Failure::Open);
}

// ---- the keyword level ------------------------------------------------------

TEST(ResolutionKeywords, EachMatchTellsTheKeyword) {
    using K = R::Keyword;
    using M = R::Match;
    struct Case {
        const char* line;
        M match;
        K key;
    };
    // Upper_Case and Any_Case match the start of the line, so "ENDBANK" tells END and "Profile"
    // tells PROF. The longer LIST keyword has to win because the shorter one is its beginning.
    // First_Word ignores case as well, but compares the whole first word cut to five characters:
    // "D2TOFX" becomes D2TOF, while "RKK0.8" stays one word and tells nothing.
    const Case cases[] = {
        {"LIST_SIG_GAM_ALF_BET_SHIFT 3", M::Upper_Case, K::LIST_SIG_GAM_ALF_BET_SHIFT},  // the longer wins
        {"LIST_SIG_GAM_ALF_BET 3", M::Upper_Case, K::LIST_SIG_GAM_ALF_BET},
        {"ZD2TOF 1 2", M::Upper_Case, K::ZD2TOF},
        {"S2ENRG 1 2 3", M::Upper_Case, K::S2ENRG},
        {"ENDBANK", M::Upper_Case, K::END},
        {"sigma 1 2 3", M::Upper_Case, K::None},
        {"sigma 1 2 3", M::Any_Case, K::SIGMA},
        {"Profile 5 0.1", M::Any_Case, K::PROF},
        {"0.1 0.2 0.3", M::Any_Case, K::None},
        {"rkk 0.8", M::First_Word, K::RKK},
        {"RKK0.8", M::First_Word, K::None},       // the keyword is the whole first word
        {"JOBT\tTOF", M::First_Word, K::JOBT},
        {"D2TOFX 1", M::First_Word, K::D2TOF},     // five characters at most
        {"LIST_SHIFT 2", M::First_Word, K::None},  // no longer keyword is told
        {"", M::First_Word, K::None},
    };
    for (const Case& c : cases) EXPECT_EQ(R::Keyword_Of(c.line, c.match), c.key) << c.line;
    EXPECT_EQ(R::After("TWOTH 90.0", K::TWOTH), " 90.0");
    EXPECT_EQ(R::After("RKK", K::RKK), "");
}

TEST(ResolutionKeywords, NumbersAreFiniteSinglePrecision) {
    struct Case {
        const char* text;
        int wanted;
        bool read;
        float first;
    };
    // Success means that every wanted slot was filled; words behind the last one are not looked
    // at. A "/", a comment or a value that is not finite stops the list, and the values before it
    // remain, which is why first is checked on failure too. "1 nan 3" leaves 1, while "1e39 2"
    // fails at once and leaves the 0 set beforehand.
    const Case cases[] = {
        {" 1.5, -2 3", 3, true, 1.5f},
        {"1.0D-3 2", 2, true, 1.0e-3f},
        {"4 5 extra words", 2, true, 4.0f},
        {"4 5 ! comment", 3, false, 4.0f},  // the comment ends the list
        {"4 / 5", 2, false, 4.0f},
        {"1 nan 3", 3, false, 1.0f},
        {"1 inf 3", 3, false, 1.0f},
        {"1e39 2", 2, false, 0.0f},  // beyond single precision
        {"1 2,,3", 3, true, 1.0f},
        {"", 1, false, 0.0f},
    };
    for (const Case& c : cases) {
        std::array<float, 3> v{};
        // The span is narrowed to the wanted count, which must not exceed the three elements of v.
        EXPECT_EQ(R::Numbers(c.text, std::span<float>(v.data(), std::size_t(c.wanted))), c.read) << c.text;
        EXPECT_FLOAT_EQ(v[0], c.first) << c.text;
    }
    std::array<int, 2> n{};
    EXPECT_TRUE(R::Numbers(" +7 -3", std::span<int>(n)));
    EXPECT_EQ(n, (std::array<int, 2>{7, -3}));
    // For integers a decimal point is refused, and so is a number beyond the range of int.
    EXPECT_FALSE(R::Numbers("7.0 1", std::span<int>(n)));
    EXPECT_FALSE(R::Numbers("99999999999 1", std::span<int>(n)));
}

TEST(ResolutionKeywords, LinesCountCutShiftAndHold) {
    std::istringstream text("  title  \r\n\n! c\n   JOBT NEUT   \n0123456789ABC\n");
    R::Position at;
    R::Lines in(text, at, 10);
    std::string line;
    // With false the line is not shifted, though its CR is still dropped.
    ASSERT_TRUE(in.Next(line, false));
    EXPECT_EQ(line, "  title  ");  // a title as it stands
    R::Keyword_Line l;
    ASSERT_TRUE(R::Next_Keyword_Line(in, R::Match::Upper_Case, l));
    EXPECT_EQ(l.number, 4);
    // Ten characters of the raw line are "   JOBT NE"; taking the three blanks off afterwards
    // leaves seven. Shifting first would have kept "JOBT NEUT" whole.
    EXPECT_EQ(l.text, "JOBT NE");  // cut to ten characters before the shift
    EXPECT_EQ(l.key, R::Keyword::JOBT);
    ASSERT_TRUE(in.Next(line));
    EXPECT_EQ(line, "0123456789");
    // Holding gives the line back for the next call. The two readers share just the stream and at,
    // so both the held line and its number 5 have to pass through these.
    in.Hold(line);
    // A second reader of the same file continues where the first stood.
    R::Lines again(text, at, 10);
    ASSERT_TRUE(again.Next(line));
    EXPECT_EQ(line, "0123456789");
    EXPECT_EQ(again.Number(), 5);
    EXPECT_FALSE(again.Next(line));
}

TEST(ResolutionKeywords, RowsAndFreeValuesNameTheLineInError) {
    struct Case {
        const char* text;
        bool skip_comments;
        int bad;
    };
    const Case cases[] = {
        {"1 2 3\n4 5 6\n", false, 0},
        {"1 2 3\n! c\n4 5 6\n", true, 0},
        {"1 2 3\n! c\n4 5 6\n", false, 2},
        {"1 2 3\n4 5\n", false, 2},  // a short row
        {"1 2 3\n", false, 2},       // the file ends first
        {"1 2 3\n4 5 1e40\n", true, 2},
    };
    for (const Case& c : cases) {
        std::istringstream text(c.text);
        R::Position at;
        R::Lines in(text, at);
        std::array<float, 6> v{};
        std::vector<std::string> texts;
        EXPECT_EQ(R::Rows(in, 3, v, c.skip_comments, &texts), c.bad) << c.text;
        if (c.bad == 0) {
            EXPECT_EQ(v, (std::array<float, 6>{1, 2, 3, 4, 5, 6})) << c.text;
            // One text for each row: the comment skipped in the second case adds none.
            EXPECT_EQ(texts.size(), 2u);
        }
    }
    // Six values gathered as 2 + 3 + 1: the lines may hold any number of them, the comment line is
    // passed over and "! rest" ends its line's list without an error.
    std::istringstream text("1 2\n! c\n3, 4 5 ! rest\n6\n");
    R::Position at;
    R::Lines in(text, at);
    std::array<float, 6> v{};
    ASSERT_TRUE(R::Values_Over_Lines(in, v));
    EXPECT_EQ(v, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
    std::istringstream shorter("1 2\n3 x\n");
    R::Lines in2(shorter, at);
    EXPECT_FALSE(R::Values_Over_Lines(in2, v));
}

// The fixtures that every reader of these files is checked on.
TEST(ResolutionFile, SharedFixtures) {
    const std::string dir = std::string(KORVEL_TEST_DATA) + "/resolution/";
    R::Resolution_File r;
    ASSERT_FALSE(R::Read(dir + "angular.irf", R::Layout::Angular, 0, r));
    // Arrays compare exactly, with no tolerance, so the text must parse to the same floats as
    // these literals.
    EXPECT_EQ(r.coefficients, (std::array<float, 6>{0.0042f, -0.0031f, 0.0058f, 0.0012f, 0.0025f, 0.0003f}));
    EXPECT_FLOAT_EQ(r.S_L, 0.025f);
    EXPECT_FLOAT_EQ(r.D_L, 0.015f);
    EXPECT_EQ(r.wave_text, " 1.54056 1.54439 0.5");
    ASSERT_FALSE(R::Read(dir + "tof.irf", R::Layout::Time_Of_Flight, 1, r));
    EXPECT_FLOAT_EQ(r.d2tof, 6000.0f);
    EXPECT_EQ(r.sigma, (std::array<float, 3>{24.1f, 12.0f, 0.5f}));
    EXPECT_EQ(r.gamma, (std::array<float, 3>{0.0f, 2.8f, 0.0f}));
    EXPECT_EQ(r.alfbe, (std::array<float, 4>{0.0f, 0.03f, 0.29f, 0.004f}));
    EXPECT_EQ(r.alfbt, (std::array<float, 4>{1.5f, 0.02f, 0.5f, 0.006f}));
}
