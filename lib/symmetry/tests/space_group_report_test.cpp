/*
 * Builds space-group records from their symbols, writes them through the report functions into
 * string streams and compares the text with stored reports or with lines spelled out here. Most
 * cases alter a built record before writing it, to reach layouts that an ordinary group does not
 * show. The Wyckoff case fills its record by hand, so nothing there depends on the builder. Blanks
 * count in the comparisons, so padding is part of what is checked.
 */
#include "symmetry/space_group_report.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "golden_files.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Crystallographic_Symmetry;

namespace {

using Test_Files::Lines;
using Test_Files::Read_File;

// A failed build is recorded with its message but does not stop the test: the record is returned
// all the same, and later comparisons then fail too.
Space_Group_Type Built(const char* symbol) {
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g);
    EXPECT_FALSE(ERR_Symm) << symbol << LTCX_Text::Trimmed(ERR_Symm_Mess);
    return g;
}

std::string Report(const Space_Group_Type& g, bool full) {
    std::ostringstream out;
    Write_SpaceGroup(g, out, full);
    return out.str();
}

}  // namespace

TEST(SpaceGroupReport, MatchesTheGoldenReports) {
    struct Case {
        const char* symbol;
        bool full;
        const char* file;
    };
    for (const Case& c :
         {Case{"P -1", false, "report_p-1.txt"}, Case{"P -1", true, "report_p-1_full.txt"},
          Case{"P 21/c", false, "report_p21c.txt"}, Case{"P 21/c", true, "report_p21c_full.txt"},
          Case{"F d -3 m:2", false, "report_fd-3m_2.txt"}, Case{"R -3 m:H", false, "report_r-3m_h.txt"},
          Case{"P 63/m m c", false, "report_p63mmc.txt"}})
        EXPECT_EQ(Report(Built(c.symbol), c.full), Read_File(c.file)) << c.file;
}

TEST(SpaceGroupReport, CentringVectorsTwoPerLine) {
    const std::string f = Report(Built("F d -3 m:2"), true);
    // Each vector takes a field of 50 columns, two to a line; a last one without a partner is
    // padded to 100. Three vectors thus give a line of 50 + 50 and a line of 100. The zero vector
    // is not listed, so the F lattice with its 4 points counts 3.
    const std::string expected = std::string(" => Centring vectors:  3\n") +
                                 LTCX_Text::Fixed_Text(" => Latt( 1): (0,1/2,1/2)", 50) +
                                 LTCX_Text::Fixed_Text(" => Latt( 2): (1/2,0,1/2)", 50) + "\n" +
                                 LTCX_Text::Fixed_Text(" => Latt( 3): (1/2,1/2,0)", 100) + "\n\n" +
                                 " => List of all Symmetry Operators and Symmetry Symbols\n";
    EXPECT_NE(f.find(expected), std::string::npos) << f;
    // The full list includes the centred copies: 48 operations times 4 lattice points make 192.
    EXPECT_NE(f.find(" => SYMM(192): "), std::string::npos);

    const std::string i_short = Report(Built("I 4/m m m"), false);
    EXPECT_EQ(i_short.find("Centring vectors"), std::string::npos);
    const std::string i_full = Report(Built("I 4/m m m"), true);
    EXPECT_NE(i_full.find(" => Centring vectors:  1\n" +
                          LTCX_Text::Fixed_Text(" => Latt( 1): (1/2,1/2,1/2)", 100) + "\n\n"),
              std::string::npos);

    // Lattice type "Z" brings the centring block into the short report as well, where I 4/m m m
    // shows none. The count printed here is 2, with the zero vector included.
    Space_Group_Type z = Built("P 1");
    z.Lattice_Type = "Z";
    z.Num_Lattice = 2;
    z.Latt_trans = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    EXPECT_NE(Report(z, false).find(" => Non-conventional Centring vectors:  2\n"), std::string::npos);
}

TEST(SpaceGroupReport, CentreLineOnlyOffTheOrigin) {
    Space_Group_Type g = Built("P 21/c");
    EXPECT_EQ(Report(g, false).find("Centre at"), std::string::npos);
    // Code 0 stands for a centre that is not at the origin; the coordinates are then printed as
    // fractions, 0.25 as 1/4.
    g.Centre_Code = 0;
    g.Centre_Coord = {0.25f, 0.25f, 0};
    EXPECT_NE(Report(g, false).find("\n =>               Centre at: (1/4,1/4,0)\n"), std::string::npos);
}

TEST(SpaceGroupReport, OddReducedSetEndsInTheLeftHalf) {
    Space_Group_Type g = Built("P 21/c");
    // With three operators the third has no partner on its line, so the report must end after the
    // left entry.
    g.Num_Ops = 3;
    g.SymopSymb.resize(5);
    const auto lines = Lines(Report(g, false));
    EXPECT_EQ(lines.back(), " => SYMM(  3): -x,-y,-z");
}

TEST(SpaceGroupReport, LongTextsKeepTheirTails) {
    Space_Group_Type g = Built("P 1");
    const std::string op = "x+11/12,y+11/12,z+11/12,x+11/12,y+11/12";  // 39 characters
    g.SymopSymb[0] = op;
    const auto lines = Lines(Report(g, true));
    // The symbol of the text's first three fields, one blank after the text.
    bool found = false;
    // The row is picked by its beginning, and the flag makes the test fail if no line starts that
    // way.
    for (const auto& l : lines)
        if (l.rfind(" => SYMM(  1): ", 0) == 0) {
            found = true;
            EXPECT_EQ(l, " => SYMM(  1): " + op + " Symbol: t (11/12,11/12,11/12)");
        }
    EXPECT_TRUE(found);
}

TEST(WyckoffReport, LettersSortingAndTextsBeyondTheCount) {
    Wyckoff_Type w;
    w.Num_Orbits = 2;
    w.Orbits[0].Num_Points = 2;
    w.Orbits[0].Multiplicity = 2;
    w.Orbits[0].Orbit_Texts[0] = "0,0,0";
    w.Orbits[0].Orbit_Texts[1] = "1/2,1/2,1/2";
    w.Orbits[0].Orbit_Texts[2] = "stale text";  // beyond the count: not shown
    w.Orbits[1].Num_Points = 4;
    w.Orbits[1].Multiplicity = 4;
    w.Orbits[1].Orbit_Texts = {"x,0,0", "-x,0,0", "x+1/2,1/2,1/2", "-x+1/2,1/2,1/2", "stale"};
    auto blank = [](std::size_t n) { return std::string(n, ' '); };
    std::ostringstream out;
    Write_Wyckoff(w, "P m m m  ", out, true);
    // The coordinates fill 80 columns after a margin of 29, three texts to a line in steps of 20.
    // Four points therefore need a second line, which holds one text of 14 characters and 80 - 14
    // blanks. The blanks that end the title are dropped.
    const std::string expected =
        "\n => Special Wyckoff Positions for P m m m\n \n"
        "    Multp     Site        Representative Coordinates (centring translations excluded)\n"
        "      4       b              x,0,0               -x,0,0              x+1/2,1/2,1/2" +
        blank(27) + "\n" + "                             -x+1/2,1/2,1/2" + blank(80 - 14) + "\n" + " \n" +
        "      2       a              0,0,0               1/2,1/2,1/2" + blank(9 + 40) + "\n" + " \n";
    EXPECT_EQ(out.str(), expected);

    // Stored the other way round: sorting still writes the four points
    // first; unsorted, the stored order holds and the first stored gets "a".
    Wyckoff_Type swapped = w;
    std::swap(swapped.Orbits[0], swapped.Orbits[1]);
    std::ostringstream sorted_again;
    Write_Wyckoff(swapped, "P m m m", sorted_again, true);
    EXPECT_EQ(sorted_again.str(), expected);
    std::ostringstream plain;
    Write_Wyckoff(swapped, "P m m m", plain);
    const auto lines = Lines(plain.str());
    ASSERT_EQ(lines.size(), 9u);
    // Letters go up in stored order while the orbits are written from the last stored to the
    // first, so the orbit of two points comes out on top as "b".
    EXPECT_EQ(lines[4].substr(0, 16), "      2       b ");
    EXPECT_EQ(lines[6].substr(0, 16), "      4       a ");

    // A text longer than 20 characters is not cut by the next one.
    w.Orbits[0].Orbit_Texts[0] = "x+1/12,y+5/12,-z+11/12";
    // The first text has 22 characters, so it overruns its step of 20 and a single blank must
    // still part it from the next.
    std::ostringstream wide;
    Write_Wyckoff(w, "P 1", wide);
    EXPECT_NE(wide.str().find("x+1/12,y+5/12,-z+11/12 1/2,1/2,1/2"), std::string::npos) << wide.str();

    std::ostringstream none;
    // Without orbits not even the title is written.
    Write_Wyckoff(Wyckoff_Type{}, "P 1", none);
    EXPECT_TRUE(none.str().empty());
}
