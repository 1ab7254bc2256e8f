// The data blocks of the plot-group file: a profile's reflection labels
// (with phase, propagation vector, position and d-spacing in the extra
// section after the last pattern), the single-crystal plots' labels, the
// fitted peaks, the peak list shown, and the extra section whichever way
// the slots are visited.
#include <gtest/gtest.h>

#include "spectrel/export/plot_group.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using Testing::Slurp;

// The lines of the section of slot p, from its PATTERN line.
std::string Section(const std::string& t, int p) {
    const std::string head = "# >>>>>>>> PATTERN #: " + std::string(6 - std::to_string(p).size(), ' ') + std::to_string(p) + "\n";
    const std::size_t a = t.find(head);
    if (a == std::string::npos) return {};
    const std::size_t b = t.find("\n#---", a);
    return t.substr(a, (b == std::string::npos ? t.find("# END OF FILE", a) : b + 1) - a);
}

// A refinement profile: observed, calculated, difference and the ticks of
// two reflections of phase 1 (the second with a propagation vector), the
// label heights in slot 5.
void Load_Profile(Session& s) {
    Spectrel_Params& st = s.st;
    st.prf_file_loaded = true;
    st.nb_patterns = st.nb_plotted = 4;
    st.trace_pattern = {true, true, true, true};
    st.X = {{20, 30}, {20, 30}, {20, 30}, {20, 30}, {20, 30}};
    st.Y = {{100, 200}, {90, 210}, {10, -10}, {-5, -5}, {500, 600}};
    st.pattern.assign(5, Pattern_Features{255, 1, 1.0f, 1, 1});
    st.H_ref.resize(2);
    st.H_ref[0].hkl_label = "(1 1 0)", st.H_ref[0].phase = 1;
    st.H_ref[1].hkl_label = "(0 1 1)", st.H_ref[1].phase = 1, st.H_ref[1].k_index = 1;
    st.vecteur_k.assign(16 * 64, std::string());
    st.vecteur_k[0] = "[0 0 1/2]";
    st.longueur_d_onde = {1.5406f, 1.5406f, 1.5406f, 1.5406f};
    st.write_position_reflexion = {true}, st.write_d_reflexion = {true};
    st.X_space = 1;
}

TEST(Plot_Group_Blocks, ProfileLabelsWithPhaseVectorPositionAndD) {
    Fixture a("sgf_profile");
    Load_Profile(a.s);
    a.s.plot.write_hkl_text = a.s.plot.write_positions = true;
    const auto path = a.dir / "profile.sgf";
    ASSERT_TRUE(Write_Plot_Group(a.s, path.string(), false));
    const std::string t = Slurp(path);
    EXPECT_NE(t.find("# NUMBER OF PATTERNS:            5\n"), std::string::npos);
    // The ticks: each reflection's label, its phase and its vector.
    EXPECT_NE(Section(t, 4).find("#   DATA: X Y COMMENT\n"
                                 "     20.0000000     -5.0000000     (1 1 0)  1\n"
                                 "     30.0000000     -5.0000000     (0 1 1)  1    [0 0 1/2]\n"),
              std::string::npos)
        << Section(t, 4);
    // The extra section: X of the ticks, Y of slot 5, then the position and
    // d = 1.5406 / (2 sin 15 deg) = 2.97621 (4.43599 at 20 deg).
    const std::string extra = Section(t, 5);
    EXPECT_NE(extra.find("#  NUMBER OF POINTS :          2\n#            MARKER :      0\n#              SIZE :    0.0\n"
                         "#          RGBCOLOR : RGB(  0,  0,  0)\n#             STYLE :      0\n#         PEN WIDTH :      0\n"
                         "#   DATA: X Y TEXT\n"
                         "     20.0000000    500.0000000     (1 1 0)  1       20.0000 [d = 4.4360 A]\n"
                         "     30.0000000    600.0000000     (0 1 1)  1    [0 0 1/2]       30.0000 [d = 2.9762 A]\n"),
              std::string::npos)
        << extra;
    // Only the d-spacing of the row; positions without a wavelength.
    a.s.st.write_position_reflexion = {false};
    a.s.plot.write_hkl_text = false;
    ASSERT_TRUE(Write_Plot_Group(a.s, path.string(), false));
    EXPECT_NE(Section(Slurp(path), 5).find("    500.0000000        [d = 4.4360 A]\n"), std::string::npos) << Slurp(path);
    a.s.st.longueur_d_onde.assign(4, 0.0f);
    ASSERT_TRUE(Write_Plot_Group(a.s, path.string(), false));
    EXPECT_NE(Section(Slurp(path), 5).find("    600.0000000            30.0000\n"), std::string::npos) << Slurp(path);
    // Read back: the extra section's labels for the plot, its points in one slot.
    Fixture b("sgf_profile_read");
    a.s.st.longueur_d_onde.assign(4, 1.5406f), a.s.plot.write_hkl_text = true;
    a.s.st.write_position_reflexion = {true};
    ASSERT_TRUE(Write_Plot_Group(a.s, path.string(), false));
    b.s.st.file_name = path.string();
    lecture_fichier_sgf(b.s, "SGF");
    ASSERT_TRUE(b.s.st.read_ok);
    EXPECT_EQ(b.s.st.nb_patterns, 5);
    EXPECT_EQ(b.s.st.X[4], (std::vector<float>{20, 30}));
    EXPECT_EQ(b.s.st.Y[4], (std::vector<float>{500, 600}));
    EXPECT_EQ(b.s.st.H_ref[1].hkl_label, "(0 1 1)  1    [0 0 1/2]       30.0000 [d = 2.9762 A]");
    EXPECT_EQ(Plot_Group_Of(b.s).labels_pattern, 5);
}

TEST(Plot_Group_Blocks, ReverseOrderKeepsTheExtraSectionAfterTheLastPattern) {
    Fixture a("sgf_reverse");
    Load_Profile(a.s);
    a.s.plot.write_hkl_text = true;
    Plot_Group_Of(a.s).plot_order_forward = false;
    const auto path = a.dir / "reverse.sgf";
    ASSERT_TRUE(Write_Plot_Group(a.s, path.string(), false));
    const std::string t = Slurp(path);
    // Slot 5 comes first and carries the labels; slot 1 keeps its own style and points.
    EXPECT_LT(t.find("# >>>>>>>> PATTERN #:      5\n"), t.find("# >>>>>>>> PATTERN #:      1\n"));
    EXPECT_NE(Section(t, 5).find("#   DATA: X Y TEXT\n"), std::string::npos);
    const std::string first = Section(t, 1);
    EXPECT_NE(first.find("#            MARKER :      1\n"), std::string::npos) << first;
    EXPECT_NE(first.find("#   DATA: X Y \n     20.0000000    100.0000000\n     30.0000000    200.0000000\n"),
              std::string::npos)
        << first;
    EXPECT_EQ(a.s.st.plot_first, 5);
    EXPECT_EQ(a.s.st.plot_last, 1);
}

TEST(Plot_Group_Blocks, SingleCrystalFitAndPeakListBlocks) {
    struct Case {
        const char* name;
        int sx_plot;
        bool fit;
        int slot;
        const char* lines;
    };
    for (const Case& c : {
             Case{"F2calc", 1, false, 1,
                  "#   DATA: X Y COMMENT\n     20.0000000    100.0000000     (1 1 0)  1\n"
                  "     30.0000000    200.0000000     (0 1 1)  1    [0 0 1/2]\n"},
             Case{"flipping", 3, false, 1,
                  "#   DATA: X Y COMMENT\n     20.0000000    100.0000000           90.0000     (1 1 0)  1\n"},
             Case{"fit", 0, true, 5,
                  "#   DATA: X Y COMMENT\n     20.0000000    500.0000000         20.0000      1234.50  0.1250  0.5000\n"},
         }) {
        SCOPED_TRACE(c.name);
        Fixture a(std::string("sgf_blocks_") + c.name);
        Load_Profile(a.s);
        Spectrel_Params& st = a.s.st;
        st.prf_file_loaded = false;
        if (c.sx_plot) st.single_crystal_prf = true, st.sx_plot = c.sx_plot;
        if (c.fit) {
            st.qtf_loaded = true, st.nb_patterns = 5, st.trace_pattern.assign(5, true);
            st.fitted_peaks = {{1234.5f, 0.125f, 0.5f}, {10, 0.2f, 0.3f}};
        }
        const auto path = a.dir / "b.sgf";
        ASSERT_TRUE(Write_Plot_Group(a.s, path.string(), false));
        const std::string t = Slurp(path);
        EXPECT_NE(Section(t, c.slot).find(c.lines), std::string::npos) << Section(t, c.slot);
    }
}

TEST(Plot_Group_Blocks, PeakListShownRidesInTheExtraSection) {
    Fixture a("sgf_peaks"), b("sgf_peaks_read");
    Spectrel_Params& st = a.s.st;
    st.nb_patterns = st.nb_plotted = 1, st.trace_pattern = {true};
    st.X = {{10, 20, 30}, {25.5f, 27.25f}}, st.Y = {{1, 2, 3}, {300, 150}};
    a.s.plot.write_positions = true;
    const auto path = a.dir / "peaks.sgf";
    ASSERT_TRUE(Write_Plot_Group(a.s, path.string(), false));
    const std::string t = Slurp(path);
    EXPECT_NE(t.find("# NUMBER OF PATTERNS:            2\n"), std::string::npos);
    EXPECT_NE(Section(t, 2).find("#   DATA: X Y TEXT\n     25.5000000    300.0000000     25.5000000\n"
                                 "     27.2500000    150.0000000     27.2500000\n"),
              std::string::npos)
        << t;
    b.s.st.file_name = path.string();
    lecture_fichier_sgf(b.s, "SGF");
    ASSERT_TRUE(b.s.st.read_ok);
    EXPECT_EQ(b.s.st.X[1], st.X[1]);
    EXPECT_EQ(b.s.st.H_ref[1].hkl_label, "27.2500000");
}

TEST(Plot_Group_Blocks, ASlotWithoutPointsGetsNoSectionSoTheFileReadsBack) {
    Fixture a("sgf_empty"), b("sgf_empty_read");
    Spectrel_Params& st = a.s.st;
    st.nb_patterns = st.nb_plotted = 2, st.trace_pattern = {true, true};
    st.X = {{10, 20, 30}, {}}, st.Y = {{1, 2, 3}, {}};
    // Index labels asked for, but no reflections in the slot after the patterns.
    a.s.plot.write_hkl_text = true;
    const auto path = a.dir / "empty.sgf";
    ASSERT_TRUE(Write_Plot_Group(a.s, path.string(), false));
    const std::string t = Slurp(path);
    EXPECT_EQ(t.find("NUMBER OF POINTS :          0"), std::string::npos) << t;
    EXPECT_EQ(Section(t, 2), "");
    EXPECT_EQ(Section(t, 3), "");
    b.s.st.file_name = path.string();
    lecture_fichier_sgf(b.s, "SGF");
    EXPECT_TRUE(b.s.st.read_ok);
    EXPECT_EQ(b.s.st.nb_patterns, 1);
    EXPECT_EQ(b.s.st.Y[0], st.Y[0]);
}

}  // namespace
}  // namespace Spectrel
