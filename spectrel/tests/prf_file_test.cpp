// Profile files of the refinement program in the current layout: the
// slots, the axis correction, the tick rows and the refusals, on small
// files written here column by column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"
#include "spectrel/tests/prf_text.hpp"

namespace Spectrel {
namespace {

using Testing::Fixed;
using Testing::Fixture;
using Testing::Prf_Text;

bool Load(Fixture& f, const std::string& path) {
    f.s.st.file_name = path;
    f.s.st.format_number = 101;
    lecture_rietveld_file(f.s);
    return f.s.st.read_ok;
}

TEST(Prf_File, FormThreeSlotsCorrectionAndTickRows) {
    Fixture f("prf_3");
    Prf_Text p;
    p.glb8 = 0.02, p.glb9 = 0.03;
    p.heights = {-20, -20.5, -20.0000001, -40};  // 2.00 and 2.05 one row; 1e-7 apart counts once
    ASSERT_TRUE(Load(f, f.Write("a.prf", p.Text()))) << (f.Boxes().empty() ? "" : f.Boxes().back());
    const Spectrel_Params& st = f.s.st;
    EXPECT_EQ(st.nb_patterns, 4);
    ASSERT_EQ(st.X[0].size(), 3u);
    const double rad = std::numbers::pi / 180;
    auto corrected = [&](double x) { return x - (0.01 + 0.02 * std::cos(x / 2 * rad) + 0.03 * std::sin(x * rad)); };
    EXPECT_NEAR(st.X[0][1], corrected(11), 1e-5);
    EXPECT_EQ(st.X[1], st.X[0]);
    EXPECT_EQ(st.Y[0][2], 102.0f);
    EXPECT_EQ(st.Y[1][2], 92.0f);
    ASSERT_EQ(st.X[3].size(), 4u);
    EXPECT_NEAR(st.X[3][0], corrected(20), 1e-5);
    EXPECT_EQ(st.H_ref[0].hkl_label, "(  1  0  0)");
    EXPECT_EQ(st.H_ref[1].wave_index, 2);
    EXPECT_FLOAT_EQ(st.H_ref[1].lambda, 1.5444f);
    EXPECT_EQ(st.H_ref[0].phase, 1);
    EXPECT_EQ(st.H_ref[1].phase, 1);
    EXPECT_EQ(st.H_ref[2].phase, 1);
    EXPECT_EQ(st.H_ref[3].phase, 2);
    EXPECT_EQ(st.data_file[0].label, "Yobs");
    EXPECT_EQ(st.data_file[3].label, "Bragg_position");
    EXPECT_EQ(st.prf_title, "Corundum  ");
    EXPECT_EQ(st.prf_space_group_text, " R -3 c");
    ASSERT_EQ(st.excluded.size(), 1u);
    EXPECT_NEAR(st.excluded[0].second, corrected(5), 1e-5);
    EXPECT_EQ(st.x_legend, "2 Theta (deg.)");
}

// Intensities written times a power of ten name it at the end of line 1:
// the curves are shown divided by it (the difference and the ticks then
// placed as always), the phases known by the ticks as written, and the
// titles are without it.
TEST(Prf_File, IntensityScaleOfLineOneGivesTheRunsIntensities) {
    Fixture f("prf_scale");
    Prf_Text p;
    p.title += "   YSCALE: 1E+02";
    p.heights = {-20, -40};
    ASSERT_TRUE(Load(f, f.Write("s.prf", p.Text()))) << (f.Boxes().empty() ? "" : f.Boxes().back());
    const Spectrel_Params& st = f.s.st;
    EXPECT_FLOAT_EQ(st.Y[0][2], 1.02f);
    EXPECT_FLOAT_EQ(st.Y[1][2], 0.92f);
    EXPECT_EQ(st.H_ref[0].phase, 1);
    EXPECT_EQ(st.H_ref[1].phase, 2);
    EXPECT_EQ(st.prf_space_group_text, " R -3 c");
    EXPECT_EQ(st.main_title.find("YSCALE"), std::string::npos) << st.main_title;
    Prf_Text bad;
    bad.title += "   YSCALE: 0";
    EXPECT_FALSE(Load(f, f.Write("bad.prf", bad.Text())));
    bool named = false;
    for (const std::string& b : f.Boxes()) named = named || (b.find("YSCALE") != std::string::npos && b.find("bad.prf, line 1") != std::string::npos);
    EXPECT_TRUE(named);
}

TEST(Prf_File, FormMinusThreeWithOnePointMore) {
    Fixture f("prf_m3");
    Prf_Text p;
    p.form = -3, p.extra_points = 1, p.heights = {-20, -40};
    ASSERT_TRUE(Load(f, f.Write("b.prf", p.Text())));
    const Spectrel_Params& st = f.s.st;
    EXPECT_EQ(st.X[0].size(), 3u);
    EXPECT_EQ(st.Y[0][2], 102.0f);
    EXPECT_EQ(st.X[3].size(), 2u);
    EXPECT_EQ(st.H_ref[1].hkl_label, "(  1  0  1)");
    EXPECT_EQ(st.H_ref[1].phase, 2);
    EXPECT_EQ(st.H_ref[1].wave_index, 0);
}

TEST(Prf_File, RefusalsNameTheFileAndLeaveNoSlot) {
    Fixture f("prf_bad");
    Prf_Text many;
    many.phases = 17;
    EXPECT_FALSE(Load(f, f.Write("p17.prf", many.Text())));
    EXPECT_EQ(f.s.st.nb_patterns, 0);
    bool named = false;
    for (const std::string& b : f.Boxes()) named = named || (b.find("17 phases") != std::string::npos && b.find("p17.prf, line 2") != std::string::npos);
    EXPECT_TRUE(named);
    std::string text = Prf_Text{}.Text();
    text.replace(text.find("\tK\n"), 3, "\tKK\n");  // a column-title line of neither length
    EXPECT_FALSE(Load(f, f.Write("t.prf", text)));
    EXPECT_NE(f.Boxes().at(f.Boxes().size() - 3).find("t.prf, line 5"), std::string::npos) << f.Boxes().at(f.Boxes().size() - 3);
    EXPECT_EQ(f.s.st.nb_patterns, 0);
    // Seventeen distinct tick heights overrun the rows.
    Prf_Text ticks;
    ticks.heights.clear();
    for (int k = 0; k < 17; ++k) ticks.heights.push_back(-20.0 * (k + 1));
    ticks.phases = 2;
    EXPECT_FALSE(Load(f, f.Write("h.prf", ticks.Text())));
    EXPECT_EQ(f.s.st.nb_patterns, 0);
    EXPECT_FALSE(Load(f, (f.dir / "none.prf").string()));
    // A count beyond single precision is refused at its line, not loaded as
    // infinity.
    std::string big = Prf_Text{}.Text();
    const std::size_t at = big.find("  101.00");
    ASSERT_NE(at, std::string::npos);
    big.replace(at, 8, " 1.0E+39");
    const std::string line = "big.prf, line " + std::to_string(std::count(big.begin(), big.begin() + long(at), '\n') + 1);
    EXPECT_FALSE(Load(f, f.Write("big.prf", big)));
    EXPECT_EQ(f.s.st.nb_patterns, 0);
    named = false;
    for (const std::string& b : f.Boxes()) named = named || b.find(line) != std::string::npos;
    EXPECT_TRUE(named) << line;
    // A count beyond any int (2^32 more than the reflections the file
    // holds) is refused, never wrapped to the count it ends with.
    Prf_Text p;
    std::string wrap = p.Text();
    const std::size_t counts = wrap.find('\n', wrap.find('\n') + 1) + 1;
    wrap.replace(counts, 5, " " + std::to_string((1LL << 32) + long(p.heights.size())));
    EXPECT_FALSE(Load(f, f.Write("wrap.prf", wrap)));
    EXPECT_EQ(f.s.st.nb_patterns, 0);
}

TEST(Prf_File, OlderLayoutWithPackedCodes) {
    // Bytes 17, 128, 128, 128 from the highest: hkl 000, wavelength 1,
    // phase 2; the same code negated marks phase 10.
    const int code = (17 << 24) | (128 << 16) | (128 << 8) | 128;
    Fixture f("prf_1");
    std::string t = "Old title\n3111\n";
    t += Fixed("%8.3f", 12.0) + Fixed("%8.3f", 10.0) + Fixed("%8.6f", 0.5) + "       4       0\n";
    char l[128];
    std::snprintf(l, sizeof l, "%3d%7d%10.5f%10.5f%10.5f%10.5f%10.5f\n", 10, 5, 1.5406, 1.5444, 0.1, 0.0, 0.0);
    t += l;
    // Ten phases: 16 counts, then phases 9 and 10 and the regions.
    t += "    1    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0\n";
    t += "    0    1    0    0    0\n";
    for (const char* row : {"  100.0   101.0   102.0   103.0   104.0 \n", "   90.0    91.0    92.0    93.0    94.0 \n"}) t += row;
    t += Fixed("%10.0f", code) + Fixed("%10.0f", -code) + "\n";
    t += Fixed("%8.3f", 10.5) + Fixed("%8.3f", 11.0) + "\n";
    t += "       1\n";
    t += Fixed("%8.2f", 10.0) + Fixed("%8.2f", 10.2) + "\n";
    ASSERT_TRUE(Load(f, f.Write("old.prf", t))) << (f.Boxes().empty() ? "" : f.Boxes().back());
    const Spectrel_Params& st = f.s.st;
    EXPECT_EQ(st.prf_layout, 1);
    ASSERT_EQ(st.X[0].size(), 5u);
    EXPECT_NEAR(st.X[0][1], 10.5 - 0.1, 1e-5);  // the grid, corrected by the zero
    EXPECT_EQ(st.Y[1][4], 94.0f);
    ASSERT_EQ(st.X[3].size(), 2u);
    EXPECT_FLOAT_EQ(st.X[3][0], 10.5f);  // positions as read
    EXPECT_EQ(st.H_ref[0].hkl_label, "(  0  0  0)");
    EXPECT_EQ(st.H_ref[0].wave_index, 1);
    EXPECT_EQ(st.H_ref[0].phase, 2);
    EXPECT_EQ(st.H_ref[1].phase, 10);
    EXPECT_FLOAT_EQ(st.H_ref[0].lambda, 1.5406f);
    EXPECT_NEAR(st.excluded[0].first, 9.9, 1e-5);
}

TEST(Prf_File, FitterFileFillsFiveSlotsAndThePeaks) {
    Fixture f("qtf");
    std::string t = " => TITLE: fit\n => Data file name: a.xy\n => Instrm        :  1\n"
                    " => Lambda(1&2)   :  1.5406 1.5444\n => Numb.of.points:     3\n => Numb.of.peaks :     2\n"
                    "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n";
    for (int i = 0; i < 3; ++i) {
        t += Fixed("%10.4f", 10 + i) + Fixed("%10.2f", 100 + i) + Fixed("%10.2f", 90 + i) + Fixed("%10.2f", 10.0) +
             Fixed("%10.2f", 5.0);
        if (i < 2) t += Fixed("%10.4f", 10.5 + i) + Fixed("%10.2f", -3.0) + " " + Fixed("%10.2f", 500.0 + i) +
                        Fixed("%8.4f", 0.1) + Fixed("%8.4f", 0.5);
        t += "\n";
    }
    f.s.st.file_name = f.Write("a.qtf", t);
    f.s.st.format_number = 100;
    lecture_rietveld_file(f.s);
    ASSERT_TRUE(f.s.st.read_ok) << (f.Boxes().empty() ? "" : f.Boxes().back());
    const Spectrel_Params& st = f.s.st;
    EXPECT_EQ(st.nb_patterns, 5);
    EXPECT_EQ(st.X[3], (std::vector<float>{10, 11, 12}));
    EXPECT_EQ(st.Y[3][0], 5.0f);
    EXPECT_EQ(st.X[4], (std::vector<float>{10.5f, 11.5f}));
    ASSERT_EQ(st.fitted_peaks.size(), 2u);
    EXPECT_FLOAT_EQ(st.fitted_peaks[1].intensity, 501.0f);
    EXPECT_FLOAT_EQ(st.fitted_peaks[0].eta, 0.5f);
    EXPECT_EQ(st.data_file[3].label, "Background_points");
    EXPECT_EQ(st.data_file[4].label, "Bragg_position");
    // Line 5 without its colon: nothing loaded.
    std::string bad = t;
    bad.replace(bad.find("points:"), 7, "points ");
    f.s.st.file_name = f.Write("b.qtf", bad);
    const int before = f.s.st.nb_patterns;
    lecture_rietveld_file(f.s);
    EXPECT_FALSE(f.s.st.read_ok);
    EXPECT_EQ(f.s.st.nb_patterns, before);
    EXPECT_NE(f.Boxes().at(f.Boxes().size() - 2).find("! Erroneous format !"), std::string::npos);
}

std::string Sxtal_Text() {
    std::string t = "Crystal\n Sinthet/lamb    F2obs   F2calc\n";
    const double stl[4] = {0.30, 0.10, 0.20, 0.10};
    for (int i = 0; i < 4; ++i) {
        char l[128];
        std::snprintf(l, sizeof l, "%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d  r%d\n", stl[i], 100.0 + i, 90.0 + i, 1.0, 1.0,
                      i, 0, 1, i);
        t += l;
    }
    return t;
}

LTCX_UI::Recording_Kit::Form_Step Plot_Kind(int kind, bool sort, int button = 1) {
    LTCX_UI::Recording_Kit::Form_Step st;
    st.edits = {{0, 200 + kind, "1"}, {0, 204, sort ? "1" : "0"}};
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = 3505;
    st.message.value1 = button;
    return st;
}

TEST(Prf_File, SingleCrystalPlotKindsSortAndCancel) {
    Fixture f("sxtal");
    const std::string file = f.Write("sx.prf", Sxtal_Text());
    // Cancel: no slot, no box.
    f.kit.form_steps.push_back(Plot_Kind(1, false, 2));
    EXPECT_FALSE(Load(f, file));
    EXPECT_EQ(f.s.st.nb_patterns, 0);
    EXPECT_TRUE(f.Boxes().empty());
    // F2calc against F2obs: one slot.
    f.kit.form_steps.push_back(Plot_Kind(1, false));
    ASSERT_TRUE(Load(f, file));
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    EXPECT_EQ(f.s.st.X[0], (std::vector<float>{100, 101, 102, 103}));
    EXPECT_EQ(f.s.st.data_file[0].label, "F2calc");
    EXPECT_EQ(f.s.st.H_ref[1].hkl_label, "(  1  0  1)r1");
    // Flipping ratios: X is the reflection number.
    reinitialisation(f.s);
    f.kit.form_steps.push_back(Plot_Kind(3, false));
    ASSERT_TRUE(Load(f, file));
    EXPECT_EQ(f.s.st.nb_patterns, 3);
    EXPECT_EQ(f.s.st.X[0], (std::vector<float>{1, 2, 3, 4}));
    // Against sin(theta)/lambda, sorted: equal X keep their order.
    reinitialisation(f.s);
    f.kit.form_steps.push_back(Plot_Kind(2, true));
    ASSERT_TRUE(Load(f, file));
    EXPECT_EQ(f.s.st.X[0], (std::vector<float>{0.1f, 0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(f.s.st.Y[0], (std::vector<float>{101, 103, 102, 100}));
    EXPECT_EQ(f.s.st.H_ref[1].hkl_label, "(  3  0  1)r3");
    EXPECT_EQ(f.s.st.X[3], f.s.st.X[0]);
    EXPECT_EQ(f.s.st.data_file[2].label, "F2obs-F2calc");
}

// The kind chosen in the dialog is the plot drawn: the square F2 plot for
// kind 1 only (a reset brings the settings' kind 1 back first).
TEST(Prf_File, PlotKindChosenGivesTheF2Plot) {
    Fixture f("sxtal_f2");
    const std::string file = f.Write("sx.prf", Sxtal_Text());
    f.s.plot.plot_f2obs_f2calc = false;
    f.kit.form_steps.push_back(Plot_Kind(1, false));
    ASSERT_TRUE(Load(f, file));
    EXPECT_TRUE(f.s.plot.plot_f2obs_f2calc);
    reinitialisation(f.s);
    EXPECT_TRUE(f.s.plot.plot_f2obs_f2calc);
    f.kit.form_steps.push_back(Plot_Kind(2, false));
    ASSERT_TRUE(Load(f, file));
    EXPECT_FALSE(f.s.plot.plot_f2obs_f2calc);
}

TEST(Prf_File, FolderListAndTheCifSwitch) {
    Fixture f("prf_folder");
    const std::string b = f.Write("b.prf", Prf_Text{}.Text());
    f.s.st.file_name = b;
    dir_prf_files(f.s);
    EXPECT_FALSE(f.s.st.folder_stepping);  // alone in its folder
    f.Write("a.prf", "x");
    f.Write("c.PRF", "x");
    f.Write("d.dat", "x");
    dir_prf_files(f.s);
    EXPECT_EQ(f.s.st.folder_prf_count, 3);
    EXPECT_EQ(f.s.st.prf_position, 2);
    EXPECT_TRUE(f.s.st.folder_stepping);
    // The CIF switch: two switches restore the first abscissae.
    Spectrel_Params& st = f.s.st;
    Set_Slot(f.s, 1, {1000, 2000}, {1, 2});
    st.tmp_X = {1.0f, 2.0f};
    st.cif_nb_reflections = 7;
    st.nombre_de_points.assign(4, 0);
    passage_tof_d_cif(f.s);
    EXPECT_EQ(st.X[0], (std::vector<float>{1, 2}));
    EXPECT_EQ(st.nb_patterns, 4);
    EXPECT_EQ(st.nombre_de_points[3], 7);
    passage_d_tof_cif(f.s);
    EXPECT_EQ(st.X[0], (std::vector<float>{1000, 2000}));
    EXPECT_EQ(st.nb_patterns, 3);
    lecture_fichier_binaire_gsas(f.s);
    EXPECT_FALSE(st.read_ok);
}

TEST(Prf_File, WaveBlockLayout) {
    Fixture f("prf_igor");
    const std::string t = "IGOR\nWAVES     TwoTheta,       Iobs,   Icalc,  Diff\nBEGIN\n 10.0 100 90 10\n 10.5 101 91 10\nEND\n"
                          "WAVES     Phase1\nBEGIN\n 10.2 -5\nEND\nWAVES Excrg1\nBEGIN\n 12 0\n 11 0\nEND\nX done\n";
    ASSERT_TRUE(Load(f, f.Write("w.prf", t))) << (f.Boxes().empty() ? "" : f.Boxes().back());
    const Spectrel_Params& st = f.s.st;
    EXPECT_EQ(st.X[0], (std::vector<float>{10, 10.5f}));
    EXPECT_EQ(st.Y[1], (std::vector<float>{90, 91}));
    EXPECT_EQ(st.X[3], (std::vector<float>{10.2f}));
    EXPECT_EQ(st.H_ref[0].phase, 1);
    EXPECT_EQ(st.H_ref[0].hkl_label, "(  ?  ?  ?)");
    ASSERT_EQ(st.excluded.size(), 1u);
    EXPECT_EQ(st.excluded[0].first, 11);
    EXPECT_EQ(st.nb_patterns, 4);
    // A data line that does not read refuses the file, naming its line.
    EXPECT_FALSE(Load(f, f.Write("v.prf", "IGOR\nWAVES     TwoTheta,       Icalc\nBEGIN\n 10 x\nEND\n")));
    bool named = false;
    for (const std::string& b : f.Boxes()) named = named || b.find("line 4") != std::string::npos;
    EXPECT_TRUE(named);
}

// Damage to the point lines, each refused naming the file and the line that
// shows it (the points from line 6): zero and huge abscissae, a line twice,
// a line of blanks and tabs, a point cut over two lines, numbers run
// together; and a head count wider than its field, at line 2. The file as
// written reads back exactly.
TEST(Prf_File, DamagedPointLinesAreRefusedAtTheirLine) {
    Fixture f("prf_damage");
    const std::string text = Prf_Text{}.Text();
    std::vector<std::string> lines;
    for (std::size_t a = 0, b; (b = text.find('\n', a)) != std::string::npos; a = b + 1) lines.push_back(text.substr(a, b - a));
    const std::string p7 = lines[6];  // "     11.0000\t  101.00\t   91.00\t   -5.00\t    1.00"
    auto edited = [&](std::vector<std::string> with, std::size_t replaced = 1) {
        auto l = lines;
        l.erase(l.begin() + 6, l.begin() + 6 + long(replaced));
        l.insert(l.begin() + 6, with.begin(), with.end());
        std::string t;
        for (auto& x : l) t += x + "\n";
        return t;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"x of zero", edited({p7, "      0.0000" + p7.substr(12)}, 2)},
        {"x of 1E39", edited({"   1.0E+39  " + p7.substr(12)})},
        {"a line twice", edited({lines[5], p7}, 1)},
        {"a line of blanks and tabs", edited({"  \t \t ", p7})},
        {"a point over two lines", edited({p7.substr(0, 21), p7.substr(21)})},
        {"x and y run together", edited({"     11.0000101.00" + p7.substr(21)})},
        {"x and y in one field", edited({"11.0000101.0" + p7.substr(12)})},
    };
    for (const auto& [what, t] : cases) {
        SCOPED_TRACE(what);
        f.kit.calls.clear();
        const std::string path = f.Write("damaged.prf", t);
        EXPECT_FALSE(Load(f, path));
        // The zero is the third point: the first two set the direction.
        const std::string line = std::string(what) == "x of zero" ? "8" : "7";
        bool named = false;
        for (const std::string& b : f.Boxes())
            named = named || b.find("Error reading the profile points (" + path + ", line " + line + ")") != std::string::npos;
        EXPECT_TRUE(named) << testing::PrintToString(f.Boxes());
        reinitialisation(f.s);
    }
    // A head count wider than its field, refused at line 2.
    std::string head = text;
    head.replace(head.find('\n') + 1, head.find('\n', head.find('\n') + 1) - head.find('\n') - 1,
                 "  2 2147483648     1.54060     1.54440     0.01000     0.00000     0.00000    0");
    f.kit.calls.clear();
    const std::string wide = f.Write("wide.prf", head);
    EXPECT_FALSE(Load(f, wide));
    bool named = false;
    for (const std::string& b : f.Boxes())
        named = named || b.find("Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9 (" + wide + ", line 2)") !=
                             std::string::npos;
    EXPECT_TRUE(named) << testing::PrintToString(f.Boxes());
    reinitialisation(f.s);
    ASSERT_TRUE(Load(f, f.Write("whole.prf", edited({p7}))));
    EXPECT_EQ(f.s.st.Y[0], (std::vector<float>{100, 101, 102}));
    EXPECT_EQ(f.s.st.Y[1], (std::vector<float>{90, 91, 92}));
}

TEST(Prf_File, DistanceProfileAndItsPairsFile) {
    Fixture f("prf_gr");
    const std::string t = "G(r)\n# R G(r)\nPairs file: p.pairs\nNPOINTS: 3\nLegend_X r\nLegend_Y G\n"
                          "1.0 0.001 0 0.002\n1.5 0.003 0 0.004\n2.0 0.005 0 0.006\n";
    const std::string file = f.Write("g.prf", t);
    // Without its pairs file: the curves and a warning.
    ASSERT_TRUE(Load(f, file)) << testing::PrintToString(f.Boxes());
    EXPECT_EQ(f.s.st.nb_patterns, 4);
    EXPECT_NEAR(f.s.st.Y[1][2], 6.0f, 1e-4);
    EXPECT_NE(f.Boxes().back().find("p.pairs does not exist"), std::string::npos);
    EXPECT_EQ(f.s.st.x_legend, "Distance (r) (\u00C5)");
    f.Write("p.pairs", "pairs\ntypes: 2\nx\n       1\n       2\nLabel    bi\nAl-O  x\nNum   Rij\n 1 1.8571 0 6\n"
                       "Label    bi\nO-O  x\nNum   Rij\n 1 2.5 0 3\n 2 2.7 0 1\n");
    reinitialisation(f.s);
    ASSERT_TRUE(Load(f, file));
    ASSERT_EQ(f.s.st.X[3].size(), 3u);
    EXPECT_EQ(f.s.st.H_ref[0].hkl_label, " d=  1.8571 Al-O mult=   6");
    EXPECT_EQ(f.s.st.H_ref[2].phase, 2);
    EXPECT_EQ(f.s.st.data_file[3].label, "Distance r (A)");
}

}  // namespace
}  // namespace Spectrel
