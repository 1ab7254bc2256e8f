// The loading frame and the free X-Y reader: slots counted and given back,
// labels, legends, wavelengths, the layouts by column count.
#include <gtest/gtest.h>

#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

// Loads a file of format `format` through the frame.
bool Load(Fixture& f, const std::string& path, int format = 1) {
    f.s.st.file_name = path;
    f.s.st.format_number = format;
    lecture_fichier(f.s);
    return f.s.st.read_ok;
}

TEST(Loading, OpenFailureExtensionAndCommentsOnlyTakeNoSlot) {
    Fixture f("load_fail");
    EXPECT_FALSE(Load(f, (f.dir / "none.xy").string()));
    EXPECT_EQ(f.s.st.nb_patterns, 0);
    EXPECT_NE(f.Boxes().at(0).find("! ERROR OPENING THE " + (f.dir / "none.xy").string() + " FILE !"), std::string::npos);
    EXPECT_FALSE(Load(f, f.Write("a.txt", "1 2\n"), 9));
    EXPECT_NE(f.Boxes().back().find("Extension and data file format not compatible"), std::string::npos);
    EXPECT_EQ(f.s.st.nb_patterns, 0);
    EXPECT_FALSE(Load(f, f.Write("c.xy", "! only\n# comments\n\n")));
    EXPECT_NE(f.Boxes().back().find(" file contains no data !!"), std::string::npos);
    EXPECT_EQ(f.s.st.nb_patterns, 0);
    EXPECT_EQ(f.s.st.nb_plotted, 0);
    // A reader not built yet reads nothing and gives the slot back.
    EXPECT_FALSE(Load(f, f.Write("d.dat", "1 2\n"), 2));
    EXPECT_EQ(f.s.st.nb_patterns, 0);
}

TEST(Loading, HeaderKeywordsWavelengthsAndLegends) {
    Fixture f("load_header");
    EXPECT_TRUE(Load(f, f.Write("a.xy", "! Wavelength: 1.5406\n! Diffractometer: D2\n 10 5\n 10.5 6\n")));
    EXPECT_DOUBLE_EQ(f.s.st.wavelength[0], 1.5406);
    EXPECT_DOUBLE_EQ(f.s.st.default_wavelength, 1.5406);
    EXPECT_EQ(f.s.st.diffractometer[0], " D2");
    EXPECT_EQ(f.s.st.data_file[0].label, "a.xy");
    EXPECT_EQ(f.s.st.x_legend, "2 Theta (deg.)");
    EXPECT_EQ(f.s.st.y_legend, "Intensity (arb. units)");
    // Three values set the three defaults; a second slot near the first
    // wavelength keeps one common wavelength, a farther one does not.
    EXPECT_TRUE(Load(f, f.Write("b.xy", "! WAVE = 1.5415 1.5444 0.5\n 10 5\n 11 6\n")));
    EXPECT_DOUBLE_EQ(f.s.st.default_wavelength2, 1.5444);
    EXPECT_TRUE(f.s.st.same_wavelength);
    EXPECT_TRUE(Load(f, f.Write("c.xy", "! WAVE = 1.5444 9\n 10 5\n 11 6\n")));
    EXPECT_DOUBLE_EQ(f.s.st.default_wavelength, 1.5415);  // two values: the slot's only
    EXPECT_FALSE(f.s.st.same_wavelength);
    // No wavelength in the file: the default one.
    EXPECT_TRUE(Load(f, f.Write("d.xy", "10 5\n11 6\n")));
    EXPECT_DOUBLE_EQ(f.s.st.wavelength[3], 1.5415);
    EXPECT_EQ(f.s.st.nb_patterns, 4);
    // The reading box: "read" then "process" leave one box.
    const auto loads = f.kit.Calls_Named("Modeless_Load");
    const auto unloads = f.kit.Calls_Named("Modeless_Unload");
    EXPECT_EQ(loads.size(), unloads.size() + 1);
    EXPECT_NE(loads.back().find("Modeless_Load(9002"), std::string::npos) << loads.back();
}

TEST(Loading, LayoutsByColumnCount) {
    Fixture f("load_layouts");
    Spectrel_Params& st = f.s.st;
    // Y only: X counts the values.
    ASSERT_TRUE(Load(f, f.Write("y.xy", "10\n20 30\n")));
    EXPECT_EQ(st.X[0], (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(st.Y[0], (std::vector<float>{10, 20, 30}));
    // X Y: a trailing blank line, a repeated X dropped, sigmas from counts.
    ASSERT_TRUE(Load(f, f.Write("xy.xy", "10 4\n10.0000005 9\n10.5 9\n\n")));
    EXPECT_EQ(st.X[1], (std::vector<float>{10, 10.5f}));
    EXPECT_EQ(st.sigY[0], (std::vector<float>{2, 3}));
    EXPECT_EQ(st.KV_format[1], 10);
    // X Y sigma: the sigma column (0 becomes 1); under DIFFAX the third column is Y.
    ASSERT_TRUE(Load(f, f.Write("s.xy", "10 4 0.5\n11 9 0\n")));
    EXPECT_EQ(st.sigY[0], (std::vector<float>{0.5f, 1}));
    EXPECT_EQ(st.raw_sigma[2], 1);
    ASSERT_TRUE(Load(f, f.Write("d.spc", "10 7 16\n11 7 25\n"), 16));
    EXPECT_EQ(st.Y[3], (std::vector<float>{16, 25}));
    EXPECT_EQ(st.sigY[0], (std::vector<float>{4, 5}));
    // Five columns: four slots after those loaded, each with the first X.
    ASSERT_TRUE(Load(f, f.Write("m.xy", "1 2 3 4 5\n2 6 7 8 9\n")));
    EXPECT_EQ(st.nb_patterns, 8);
    EXPECT_EQ(st.Y[7], (std::vector<float>{5, 9}));
    EXPECT_EQ(st.X[7], (std::vector<float>{1, 2}));
    EXPECT_EQ(st.data_file[4].label, "column  2");
    EXPECT_EQ(st.data_file[7].label, "column  5");
    for (std::size_t p = 4; p < 8; ++p) EXPECT_EQ(st.sigma.at(p), 0) << p;  // a flag for every new slot
    // The next file takes the next slot, not the last one again.
    ASSERT_TRUE(Load(f, f.Write("n.xy", "1 2\n2 3\n")));
    EXPECT_EQ(st.nb_patterns, 9);
    EXPECT_EQ(st.Y[7], (std::vector<float>{5, 9}));
    // Columns beyond the free slots: refused, naming the file.
    st.Max_Patterns = 12;
    EXPECT_FALSE(Load(f, f.Write("w.xy", "1 2 3 4 5\n")));
    EXPECT_NE(f.Boxes().back().find("w.xy"), std::string::npos);
    EXPECT_EQ(st.nb_patterns, 9);
}

TEST(Loading, BadLinesPointLimitAndTimeOfFlight) {
    Fixture f("load_bad");
    Spectrel_Params& st = f.s.st;
    EXPECT_FALSE(Load(f, f.Write("t.xy", "10 1\n11 x\n12 3\n")));
    EXPECT_NE(f.Boxes().back().find("Error reading X and Y data (line 2)"), std::string::npos) << f.Boxes().back();
    EXPECT_EQ(st.nb_patterns, 0);
    st.Max_Points = 3;
    EXPECT_TRUE(Load(f, f.Write("three.xy", "1 1\n2 1\n3 1\n")));  // exactly the limit fits
    EXPECT_FALSE(Load(f, f.Write("four.xy", "1 1\n2 1\n3 1\n4 1\n")));
    EXPECT_NE(f.Boxes().back().find("! NPTS = 4. Please increase MaxPoints"), std::string::npos);
    EXPECT_NE(f.Boxes().back().find((f.dir / "four.xy").string()), std::string::npos) << f.Boxes().back();
    EXPECT_EQ(st.nb_patterns, 1);
    // A first X above 180 over 2theta data is refused; alone it is time of flight.
    EXPECT_FALSE(Load(f, f.Write("tof.xy", "1000 1\n1010 2\n")));
    EXPECT_NE(f.Boxes().back().find("! Constant wavelength data cannot be mixed with time of flight data !"),
              std::string::npos);
    Fixture g("load_tof");
    ASSERT_TRUE(Load(g, g.Write("tof.xy", "1000 1\n1010 2\n")));
    EXPECT_TRUE(g.s.st.tof_data);
    EXPECT_EQ(g.s.st.x_legend, "t.o.f. (microsec.)");
}

// A free-format file (INSTRM 0, as Strativ writes job_N.dat) taken for X-Y
// columns is refused at its first line of counts, and the message says how
// to read it; read as INSTRM 0 it is the pattern its range gives.
TEST(Loading, AFreeFormatFileTakenForColumnsSaysHowToReadIt) {
    Fixture f("load_instrm0");
    const std::string file = f.Write("stack_1.dat", "! stack\n 10.0 0.5 13.5\n 1 2 3 4 5 6 7 8\n");
    EXPECT_FALSE(Load(f, file));
    EXPECT_NE(f.Boxes().back().find("Error reading X, Y and sigmas data: the line holds more than the 3 columns of the "
                                    "first one; the first line reads as the start, the step and the end of a "
                                    "free-format file (INSTRM 0): spectrel " + file + " INSTRM=0 reads it (line 3)"),
              std::string::npos)
        << f.Boxes().back();
    EXPECT_EQ(f.s.st.nb_patterns, 0);
    ASSERT_TRUE(Load(f, file, 2)) << f.Boxes().back();
    EXPECT_EQ(f.s.st.X[0].size(), 8u);
    EXPECT_FLOAT_EQ(f.s.st.X[0].back(), 13.5f);
    EXPECT_FLOAT_EQ(f.s.st.Y[0].back(), 8.0f);
    // Three columns of points whose later line holds more are no range: the
    // message stays its own.
    EXPECT_FALSE(Load(f, f.Write("xys.xy", "10 5 1\n11 6 1 9\n")));
    EXPECT_EQ(f.Boxes().back().find("INSTRM=0"), std::string::npos) << f.Boxes().back();
}

// The count of a .chi file's line 4 is checked as the number it reads: a
// count beyond any integer, one below 1 and one beyond the lines after it
// are refused at line 4, naming the count as written.
TEST(Loading, ChiCountsThatCountNoPointsAreRefusedAtTheirLine) {
    Fixture f("load_chi");
    for (const char* count : {"12345678901234567890", "-5", "0", "3", "3e38"}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(Load(f, f.Write("c.chi", std::string("title\nx\ny\n   ") + count + "\n 1.0 3\n 2.0 4\n")));
        const std::string box = f.Boxes().back();
        EXPECT_NE(box.find(std::string(" ! The number of points of line 4 (") + count +
                           ") is no count of the 2 lines after it (1 or more, one point a line) ! (line 4)"),
                  std::string::npos)
            << box;
        EXPECT_NE(box.find("c.chi"), std::string::npos) << box;
    }
    EXPECT_EQ(f.s.st.nb_patterns, 0);
}

TEST(Loading, HeaderStylesAndTheFirstPatternRestored) {
    Fixture f("load_styles");
    Spectrel_Params& st = f.s.st;
    ASSERT_TRUE(Load(f, f.Write("x.xy", "XYDATA\nCorundum\nc\nc\nc\nc\n! a\n! b\n! c\n10 1\n11 2\n")));
    EXPECT_EQ(st.main_title, "Corundum");
    EXPECT_EQ(st.X[0], (std::vector<float>{10, 11}));
    ASSERT_TRUE(Load(f, f.Write("u.xy", "Title\n----------\n5 1\n6 2\n")));
    EXPECT_EQ(st.X[1], (std::vector<float>{5, 6}));
    ASSERT_TRUE(Load(f, f.Write("p.chi", "title\nx\ny\n   2\n 1.0 3\n 2.0 4\n")));
    EXPECT_EQ(st.Y[2], (std::vector<float>{3, 4}));
    ASSERT_TRUE(Load(f, f.Write("i.int", "IGOR\nWAVES x y\nBEGIN\n1 2\n3 4\nEND\n")));
    EXPECT_EQ(st.X[3], (std::vector<float>{1, 3}));
    // The copy of the first pattern comes back in slot 1.
    Set_Slot(f.s, 1, {0}, {0});
    numfetch_file_features(f.s);
    EXPECT_EQ(st.nb_patterns, 1);
    EXPECT_EQ(st.X[0], (std::vector<float>{10, 11}));
    EXPECT_EQ(st.data_file[0].label, "x.xy");
}

}  // namespace
}  // namespace Spectrel
