// The profile files of other refinement programs: observed and calculated
// points, reflections (positions, labels, phases, wavelengths), excluded
// regions, and the XND points all kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

bool Load(Fixture& f, const std::string& path, int format) {
    f.s.st.file_name = path;
    f.s.st.format_number = format;
    lecture_rietveld_file(f.s);
    return f.s.st.read_ok;
}

std::string Jana(bool two_waves, const char* first = "2 %d 0 1 3") {
    char t[200];
    std::string out;
    std::snprintf(t, sizeof t, first, two_waves ? 1 : 0);
    out += std::string(t) + "\n";
    for (int r = 0; r < 3; ++r) {
        int n = std::snprintf(t, sizeof t, "%4d%4d%4d%5.0f%4d", r + 1, 0, 1 - r, 1.0, 1);
        if (!two_waves) std::snprintf(t + n, sizeof t - std::size_t(n), "%10.4f%10.4f", 20.0 + r, 0.01);
        else
            std::snprintf(t + n, sizeof t - std::size_t(n), "%10.4f%10.4f%10.4f%15.6E%10.4f%10.4f%10.4f%15.6E", 20.0 + r,
                          0.01, 0.0, 1.0, 20.05 + r, 0.02, 0.0, 1.0);
        out += std::string(t) + "\n";
    }
    out += " 999\n";
    for (int i = 0; i < 10; ++i) {
        std::snprintf(t, sizeof t, "%10.4f %10.2f %10.2f %8.3f %10.4f\n", 10 + 0.1 * i, 100.0 + i, 98.0 + i,
                      i >= 2 && i <= 4 ? 0.0 : 10.0, 10.001 + 0.1 * i);
        out += t;
    }
    return out + "999.\n";
}

TEST(OtherProfiles, JanaReflectionsPointsAndExcludedRegions) {
    Fixture f("jana");
    ASSERT_TRUE(Load(f, f.Write("a.prf", Jana(false)), 102));
    auto& st = f.s.st;
    EXPECT_EQ(st.nb_patterns, 4);
    ASSERT_EQ(st.X_Of(1).size(), 10u);
    EXPECT_FLOAT_EQ(st.Y_Of(2)[9], 107.0f);
    ASSERT_EQ(st.X_Of(4).size(), 3u);
    EXPECT_FLOAT_EQ(st.X_Of(4)[1], 20.99f);  // the position less its shift
    EXPECT_EQ(st.H_ref[2].hkl_label, "(  3  0 -1)");
    ASSERT_EQ(st.excluded.size(), 1u);
    EXPECT_FLOAT_EQ(float(st.excluded[0].first), 10.2f);
    EXPECT_FLOAT_EQ(float(st.excluded[0].second), 10.4f);
    // The second X column on request.
    f.s.st.jana_prf_xcorr = true;
    ASSERT_TRUE(Load(f, f.Write("b.prf", Jana(true)), 102));
    EXPECT_FLOAT_EQ(st.X_Of(1)[0], 10.001f);
    // Two wavelengths: two records a line, with the same label.
    ASSERT_EQ(st.X_Of(4).size(), 6u);
    EXPECT_EQ(st.H_ref[1].wave_index, 2);
    EXPECT_EQ(st.H_ref[1].hkl_label, st.H_ref[0].hkl_label);
    EXPECT_FLOAT_EQ(st.X_Of(4)[1], 20.03f);
    // No phase, or a count beyond any int: refused with the first-line text
    // and its line.
    for (const char* first : {"2 %d 0 0 3", "2 %d 0 -21474836481 3", "2 %d 0 1 4294967299"}) {
        f.kit.calls.clear();
        EXPECT_FALSE(Load(f, f.Write("c.prf", Jana(false, first)), 102)) << first;
        bool seen = false;
        for (const std::string& b : f.Boxes())
            seen |= b.find("Error reading first line of Jana      file ! (line 1)") != std::string::npos;
        EXPECT_TRUE(seen) << first;
    }
    bool seen = false;
    // An index beyond any int: refused at its line, never a wrapped index.
    std::string big = Jana(false);
    big.replace(big.find('\n') + 1, 4, "9E30");
    EXPECT_FALSE(Load(f, f.Write("d.prf", big), 102));
    seen = false;
    for (const std::string& b : f.Boxes()) seen |= b.find("Error reading h, k, l indices! (line 2)") != std::string::npos;
    EXPECT_TRUE(seen);
    // A point's use code beyond any int: refused at its line.
    std::string code = Jana(false);
    const std::size_t point = code.find(" 999\n") + 5;
    code.insert(code.find('\n', point), " 1E30");
    EXPECT_FALSE(Load(f, f.Write("e.prf", code), 102));
    seen = false;
    for (const std::string& b : f.Boxes()) seen |= b.find("Error reading \"X Yobs Ycalc\" line ! (line 6)") != std::string::npos;
    EXPECT_TRUE(seen);
}

// The refinement program's own profile whose head claims 999,999,991
// reflections: the reading ends at the file's last line, as for any file
// that ends before its counts, and no memory is taken for the claim.
TEST(OtherProfiles, AKorvelHeadClaimingMoreReflectionsThanTheFileHoldsEndsAtItsLastLine) {
    Fixture f("claims");
    std::string text = " claims\n  1      3     1.54060     1.54440     0.00000     0.00000     0.00000    0\n"
                       "999999991     0     0\n 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
    for (int i = 0; i < 3; ++i) text += "     10.0" + std::to_string(i) + "00\t   475.0\t   481.8\t    -6.8\t   387.0\n";
    text += "     10.0200\t        \t        \t        \t        \t       0\t(  1  0  0)\t  0  1\n";
    EXPECT_FALSE(Load(f, f.Write("claims.prf", text), 101));
    bool seen = false;
    for (const std::string& b : f.Boxes()) seen |= b.find("Error reading the reflections (") != std::string::npos &&
                                                   b.find("claims.prf, line 8)") != std::string::npos;
    EXPECT_TRUE(seen);
}

TEST(OtherProfiles, RietanBlocks) {
    Fixture f("rietan");
    std::string t = "IGOR\nWAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n";
    for (int i = 0; i < 5; ++i) t += std::to_string(10 + i) + " " + std::to_string(100 + i) + " " + std::to_string(90 + i) + " 10 5\n";
    t += "NaN NaN NaN NaN NaN\nEND\nWAVES/O xphase_1\nBEGIN\n11.5 0 0\n12.5 0 0\nEND\nWAVES/O xphase_2\nBEGIN\n13.5 0 0\nEND\n";
    t += "WAVES/B/O h_1\nBEGIN\n  1   0   0\n  1   1   0\n  2   0   0\nEND\nWAVES Excrg1\nBEGIN\n13.8 0\n13.2 0\nEND\nX SetScale\n";
    ASSERT_TRUE(Load(f, f.Write("a.pat", t), 103));
    auto& st = f.s.st;
    EXPECT_EQ(st.Y_Of(1), (std::vector<float>{100, 101, 102, 103, 104}));
    EXPECT_EQ(st.Y_Of(2)[4], 94);
    EXPECT_EQ(st.X_Of(4), (std::vector<float>{11.5f, 12.5f, 13.5f}));
    EXPECT_EQ(st.H_ref[2].phase, 2);
    EXPECT_EQ(st.H_ref[1].hkl_label, "(  1  1  0)");
    EXPECT_EQ(st.nb_phases, 2);
    ASSERT_EQ(st.excluded.size(), 1u);
    EXPECT_FLOAT_EQ(float(st.excluded[0].first), 13.2f);  // swapped
    EXPECT_FALSE(Load(f, f.Write("b.pat", "IGOR\nsomething else\n"), 103));
}

TEST(OtherProfiles, DebvinAndXnd) {
    Fixture f("xnd");
    std::string gra;
    for (int i = 0; i < 100; ++i) gra += std::to_string(5 + 0.1 * i) + " " + std::to_string(i) + " " + std::to_string(i + 1) + " 7\n";
    ASSERT_TRUE(Load(f, f.Write("a.gra", gra), 104));
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(f.s.st.X_Of(p).size(), 100u);
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(4)[99], 7.0f);
    // One title line: the first and the last points are both kept.
    const std::string plg = "# xnd title\n10.0 1 2 3\n10.1 4 5 6\n10.2 7 8 9\n";
    ASSERT_TRUE(Load(f, f.Write("b.PLG", plg), 106));
    EXPECT_EQ(f.s.st.main_title, "xnd title");
    EXPECT_EQ(f.s.st.Y_Of(1), (std::vector<float>{1, 4, 7}));
    EXPECT_EQ(f.s.st.X_Of(4), (std::vector<float>{10.0f, 10.1f, 10.2f}));  // ticks at the points
    // With its .hkl beside it: the reflections from there, phase 0 as 1.
    f.Write("c.hkl", "header 1\nheader 2\n      0   1  0  0  1 10.0500\n      1   1  1  0  2 10.1500\n");
    ASSERT_TRUE(Load(f, f.Write("c.plg", plg), 106));
    EXPECT_EQ(f.s.st.X_Of(4), (std::vector<float>{10.05f, 10.15f}));
    EXPECT_EQ(f.s.st.H_ref[0].phase, 1);
    EXPECT_EQ(f.s.st.H_ref[1].phase, 2);
    EXPECT_EQ(f.s.st.H_ref[1].wave_index, 2);
    EXPECT_EQ(f.s.st.H_ref[1].hkl_label, "(  1  1  0)");
    EXPECT_EQ(f.s.st.nb_phases, 2);
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

std::string Cif_Block(int b, bool wavelength = true) {
    std::string t = "data_b" + std::to_string(b) + "\n_pd_block_id  block_" + std::to_string(b) + "\n";
    if (wavelength) t += "_diffrn_radiation_wavelength 1.5406\n";
    t += "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n\n";
    for (int i = 0; i < 4; ++i)
        t += std::to_string(10 + i) + ".0 " + std::to_string(100 * b + i) + (i == 1 ? "(5)" : "") + " " +
             std::to_string(90 + i) + "\n";
    t += "14.0 . 5\n\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_d_spacing\n";
    t += "1 0 0 2.0\n1 1 0 " + std::to_string(1.0 + b) + "\n\n";
    return t;
}

// The built CIF readers, every other routine a fake.
void Use_Cif_Readers(Testing::Fixture& f) {
    f.Fake_All();
    for (const char* n : {"lecture_rietveld_file", "lecture_fichier_cif_profile", "lecture_fichier_cif_profile_nb_pattern"})
        f.s.routines.erase(n);
    Install_Built_Routines(f.s);
    f.Fake("dessin");
}

TEST(OtherProfiles, PowderCifBlocksAndReflections) {
    Testing::Fixture f("cif");
    Use_Cif_Readers(f);
    const std::string head = "data_global\n_pd_block_diffractogram_id\n  b1\n  b2\n  b3\n\n";
    const std::string path = f.Write("p.cif", head + Cif_Block(1) + Cif_Block(2) + Cif_Block(3));
    f.s.st.file_name = path;
    f.s.st.format_number = 105;
    lecture_rietveld_file(f.s);
    ASSERT_TRUE(f.s.st.read_ok);
    auto& st = f.s.st;
    EXPECT_EQ(st.folder_prf_count, 3);
    EXPECT_EQ(st.main_title, "block_1");
    // "." drops the line; "(5)" is an uncertainty.
    EXPECT_EQ(st.Y_Of(1), (std::vector<float>{100, 101, 102, 103}));
    ASSERT_EQ(st.X_Of(4).size(), 2u);
    EXPECT_NEAR(st.X_Of(4)[0], 2 * std::asin(0.38515) * 180 / M_PI, 1e-3);
    EXPECT_EQ(st.H_ref[1].hkl_label, "(   1   1   0)");
    EXPECT_EQ(st.H_ref[0].phase, 1);
    EXPECT_EQ(st.nb_phases, 1);
    // Three blocks forward, then back past the first: it stops there.
    st.profile_kind[5] = true;
    st.folder_stepping = false;
    rw_control(f.s, 2016);
    rw_control(f.s, 2016);
    EXPECT_EQ(st.main_title, "block_3");
    EXPECT_FLOAT_EQ(st.Y_Of(1)[0], 300);
    EXPECT_NEAR(st.X_Of(4)[1], 2 * std::asin(1.5406 / 8) * 180 / M_PI, 1e-3);
    for (int k = 0; k < 4; ++k) rw_control(f.s, 2015);
    EXPECT_EQ(st.main_title, "block_1");
    EXPECT_EQ(st.prf_position, 1);
    // Without a wavelength the 2theta reflections cannot be placed.
    f.s.st.file_name = f.Write("q.cif", Cif_Block(1, false));
    f.s.st.wavelength_from_file = false;
    lecture_rietveld_file(f.s);
    EXPECT_FALSE(st.read_ok);
    bool seen = false;
    for (const std::string& b : f.Boxes()) seen |= b.find("Wavelength is missing in the CIF file.") != std::string::npos;
    EXPECT_TRUE(seen);
    // Profile names a second time without their own loop_: the reader went
    // back to the first loop_ and from there to these names, forever. They
    // head no loop, an error at their line.
    const std::string looped = "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n";
    const std::string bare = looped.substr(6);
    f.s.st.file_name = f.Write("r.cif", "data_p\n_pd_block_id  P\n_diffrn_radiation_wavelength 1.5406\n" + looped +
                                            "20.0 40 39\n20.05 41 40\n\n" + bare + "20.0 40 39\n");
    lecture_rietveld_file(f.s);
    EXPECT_FALSE(st.read_ok);
    std::string boxes;
    for (const std::string& b : f.Boxes()) boxes += b + "\n";
    EXPECT_NE(boxes.find("Error reading CIF file (line 13)"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("r.cif"), std::string::npos) << boxes;
    // An index beyond any int is no index: refused at its line.
    std::string big = Cif_Block(1);
    big.replace(big.find("1 1 0 "), 6, "1 1E20 0 ");
    f.s.st.file_name = f.Write("i.cif", big);
    lecture_rietveld_file(f.s);
    EXPECT_FALSE(st.read_ok);
    boxes.clear();
    for (const std::string& b : f.Boxes()) boxes += b + "\n";
    EXPECT_NE(boxes.find("Error reading reflections in CIF file (line 21)"), std::string::npos) << boxes;
}

// Tabs are white space in CIF: a line of tabs is a blank line (it killed the
// reader, which took the first word of a line that had none), and a name
// after a tab is still the line's name.
TEST(OtherProfiles, PowderCifTabsAreWhiteSpace) {
    Testing::Fixture f("cif_tabs");
    Use_Cif_Readers(f);
    std::string block = Cif_Block(1);
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = block.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        block.replace(at, from.size(), to);
    };
    replace("_pd_block_id  block_1\n", "_pd_block_id  block_1\t\n\t\n");
    replace("_diffrn_radiation_wavelength", "\t_diffrn_radiation_wavelength");
    replace("_pd_calc_intensity_total\n\n", "_pd_calc_intensity_total\n \t \n");
    replace("\n\nloop_\n_refln", "\n\t\nloop_\n\t_refln");
    for (const std::string& head : {std::string(), std::string("\t\n")}) {
        f.s.st.file_name = f.Write("t.cif", head + block);
        f.s.st.format_number = 105;
        f.s.st.wavelength_from_file = false;
        lecture_rietveld_file(f.s);
        ASSERT_TRUE(f.s.st.read_ok) << head.size();
        EXPECT_EQ(f.s.st.main_title, "block_1");
        EXPECT_EQ(f.s.st.Y_Of(1), (std::vector<float>{100, 101, 102, 103}));
        EXPECT_TRUE(f.s.st.wavelength_from_file);
        ASSERT_EQ(f.s.st.X_Of(4).size(), 2u);
        EXPECT_NEAR(f.s.st.X_Of(4)[0], 2 * std::asin(0.38515) * 180 / M_PI, 1e-3);
    }
}

}  // namespace
}  // namespace Spectrel
