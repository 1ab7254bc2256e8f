// Sequential result curves on the recording kit: reflections, distances and
// microstructure quantities over a run of 12 data files written by small
// generators here, stepping through the lists, and the two dialogs of a
// .SEQ file answered by a script.
#include <gtest/gtest.h>

#include <cstdio>

#include "spectrel/seq/seq.hpp"
#include "spectrel/seq/seq_curves.hpp"
#include "spectrel/tests/form_answer.hpp"

namespace Spectrel {
namespace {

using Testing::Answer;
using Testing::Boxed;
using Testing::Fixture;

// Stepping assertions spell this length out as literals, such as index 11 for file 12, so changing
// it means changing them too.
constexpr int Files = 12;

// Formats in C style into 512 bytes; snprintf cuts longer text without a sign, so each line built
// here has to stay below that. Arguments go through C varargs, so a std::string cannot be passed.
std::string Printf(const char* format, auto... v) {
    char b[512];
    std::snprintf(b, sizeof b, format, v...);
    return b;
}

// Reflection r (1..3) of data file i: intensity, sigma, position, width.
double Intensity(int i, int r) { return 1000.0 * r + 12.5 * i; }
// Like the other generators it has no more decimals than its printed field, so the text loses
// nothing and the curves can be compared with these functions. Example: Sigma(4, 2) = 3 + 1 + 2 =
// 6.
double Sigma(int i, int r) { return 3.0 + 0.25 * i + r; }
double Position(int i, int r) { return 20.0 * r + 0.01 * i; }
double Width(int i, int r) { return 0.1 * r + 0.001 * i; }
// Rises from 110 to 220 over the run, so X differs from file to file and the curve is not put on
// the file order.
double Temperature(int i) { return 100.0 + 10.0 * i; }
// Indexed by r - 1, while reflections count from 1.
const int Hkl[3][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}};

// The gathered reflection file as the sequential run writes it: two header
// lines, then per data file four "#" lines and the reflection file.
std::string Kvseq_Hkl(int files, bool vectors, bool same_x = false) {
    // The count is padded to five characters, which lets tests replace it by text of the same
    // length.
    std::string t = "# Sequential Korvel: \n# Number of data files: " + Printf("%5d", files) + "\n";
    for (int i = 1; i <= files; ++i) {
        t += "#\n#  KVC file: run.kvc\n#  DAT file: run" + std::to_string(i) + ".dat\n#  HKL file: run" +
             std::to_string(i) + "_1.hkl\n";
        // The last number is the X value of the data file. With same_x each file gets 300.0, which
        // makes the reader fall back to the file order.
        t += " Pattern#  1 Phase 1\n" + Printf("%5d%5d%10.2f", 3, 0, same_x ? 300.0 : Temperature(i)) + "\n";
        // These two lines push the reflections down, so line numbers worked out for a file without
        // vectors do not hold here.
        if (vectors) t += " Number of propagation vectors:  1\n  1    0.50000   0.00000   0.00000\n";
        // h, k, l and the vector number take four columns each, which puts h k l in columns 1-12.
        // Only reflection 1 gets a vector number, 2, so one list holds labels with and without it.
        for (int r = 1; r <= 3; ++r)
            t += Printf("%4d%4d%4d%4d%5d%15.3f%15.3f%13.4f%13.4f", Hkl[r - 1][0], Hkl[r - 1][1], Hkl[r - 1][2],
                        vectors && r == 1 ? 2 : 0, 7, Intensity(i, r), Sigma(i, r), Position(i, r), Width(i, r)) +
                 "\n";
    }
    return t;
}

// Every test starts from this fixture, so dessin is faked in all of them. The stepping test uses
// the size of f.calls to see whether a step drew anything.
struct Seq_Fixture : Fixture {
    explicit Seq_Fixture(const std::string& name) : Fixture(name) { Fake("dessin"); }
};

TEST(Seq_Hkl, ReflectionCurvesFollowTheFileAndStepThroughTheList) {
    Seq_Fixture f("seq_hkl");
    Spectrel_Params& st = f.s.st;
    st.seq_hkl_file = f.Write("run_kvseq.hkl", Kvseq_Hkl(Files, false));
    st.seq_hkl_loaded = true;
    // Reflection 2, intensity, a legend typed.
    f.kit.form_steps.push_back(Answer(9200, {{1, "2"}, {6, "T (K)"}}, 7));
    // The dialog opens inside this call, so its answer has to be queued beforehand. In form 9200
    // control 1 is the reflection number, 6 the X legend, 7 accepts and 8 cancels. "?" names no
    // phase, hence the plain caption checked below.
    lecture_kvseq_hkl_list(f.s, "?");
    ASSERT_EQ(st.nb_patterns, 1);
    ASSERT_TRUE(st.read_ok);
    EXPECT_EQ(st.nb_reflections, 3);
    EXPECT_EQ(st.H_ref[0].hkl_label, "(   1   0   0)");
    EXPECT_EQ(st.current_reflection, 2);
    EXPECT_EQ(st.Max_Patterns, 1000);
    // The limit that the test of bad files exceeds by one, with 1001 data files.
    EXPECT_EQ(st.Max_Points, 1000);
    // X_Of and Y_Of take a pattern number from 1, whereas sigY, sigma and data_file are indexed
    // from 0. Points count from 0 in both, so file i is at i - 1.
    for (int i = 1; i <= Files; ++i) {
        EXPECT_FLOAT_EQ(st.X_Of(1)[std::size_t(i - 1)], float(Temperature(i)));
        EXPECT_FLOAT_EQ(st.Y_Of(1)[std::size_t(i - 1)], float(Intensity(i, 2)));
        EXPECT_FLOAT_EQ(st.sigY[0][std::size_t(i - 1)], float(Sigma(i, 2)));
    }
    EXPECT_EQ(st.nombre_de_points[0], Files);
    EXPECT_EQ(st.data_file[0].label, "(   1   1   0)");
    EXPECT_EQ(st.main_title, "(   1   1   0)");
    EXPECT_EQ(st.x_legend, "T (K)");
    EXPECT_EQ(st.y_legend, "Intensity (arb. units)");
    EXPECT_TRUE(st.error_bars);
    EXPECT_EQ(st.sigma[0], 1);
    EXPECT_FALSE(st.file_order);
    EXPECT_EQ(st.X_space, 0);
    EXPECT_TRUE(f.s.menus.hkl_buttons_shown);
    EXPECT_EQ(f.kit.loaded_templates.back().caption, "Select reflexion to plot:");

    // Stepping: next, beyond the last (nothing), previous twice, below 1.
    plot_following_hkl(f.s, 1);
    EXPECT_EQ(st.current_reflection, 3);
    EXPECT_FLOAT_EQ(st.Y_Of(1)[4], float(Intensity(5, 3)));
    // A copy, not a reference, so the comparison after the refused step is against the old values.
    const std::vector<float> last = st.Y_Of(1);
    const std::size_t draws = f.calls.size();
    plot_following_hkl(f.s, 1);
    EXPECT_EQ(st.current_reflection, 3);
    EXPECT_EQ(st.Y_Of(1), last);
    // Equal values alone would not rule out a redraw of the same curve; an unchanged call count
    // does.
    EXPECT_EQ(f.calls.size(), draws);
    plot_following_hkl(f.s, -1);
    plot_following_hkl(f.s, -1);
    EXPECT_EQ(st.current_reflection, 1);
    EXPECT_FLOAT_EQ(st.Y_Of(1)[11], float(Intensity(12, 1)));
    plot_following_hkl(f.s, -1);
    EXPECT_EQ(st.current_reflection, 1);
    // Stepping refills pattern 1 and never opens another slot.
    EXPECT_EQ(st.nb_patterns, 1);
}

TEST(Seq_Hkl, PositionsWithoutBarsVectorsInTheTitleAndOneXGivesTheFileOrder) {
    Seq_Fixture f("seq_hkl_k");
    Spectrel_Params& st = f.s.st;
    st.seq_hkl_file = f.Write("k_kvseq.hkl", Kvseq_Hkl(Files, true, true));
    // Reflection 1 of vector 2, its position; the phase named by the run.
    f.kit.form_steps.push_back(Answer(9200, {{1, "1"}, {3, "1"}}, 7));
    // The 2 in the caption can come only from this suffix, trailing blanks included: the file has
    // another name and its own header lines say _1.hkl.
    lecture_kvseq_hkl_list(f.s, "_2.hkl    ");
    ASSERT_TRUE(st.read_ok);
    EXPECT_EQ(f.kit.loaded_templates.back().caption, "Select reflexion to plot for phase #2: ");
    EXPECT_EQ(st.H_ref[0].hkl_label, "(   1   0   0   2)");
    EXPECT_EQ(st.H_ref[1].hkl_label, "(   1   1   0)");
    // The vector number moves behind a k# mark in the title, while the list label keeps it as a
    // fourth index. The doubled backslash is a single character in the title.
    EXPECT_EQ(st.main_title, "(   1   0   0  \\ k#   2)");
    EXPECT_EQ(st.y_legend, "Bragg position");
    for (int i = 1; i <= Files; ++i) {
        EXPECT_FLOAT_EQ(st.Y_Of(1)[std::size_t(i - 1)], float(Position(i, 1)));
        // All files carry X = 300.0, so the points are numbered 1 to 12 instead.
        EXPECT_EQ(st.X_Of(1)[std::size_t(i - 1)], float(i));
    }
    EXPECT_TRUE(st.file_order);
    EXPECT_EQ(st.x_legend, "File order");
    EXPECT_FALSE(st.error_bars);
    // Cancel releases the slot it opened, the first curve stays.
    f.kit.form_steps.push_back(Answer(9200, {}, 8));
    lecture_kvseq_hkl_list(f.s, "?");
    EXPECT_EQ(st.nb_patterns, 1);
    // A second curve with sigmas beside one without: bars for the second
    // only, the first keeps none.
    f.kit.form_steps.push_back(Answer(9200, {{1, "3"}, {2, "1"}}, 7));
    lecture_kvseq_hkl_list(f.s, "?");
    EXPECT_EQ(st.nb_patterns, 2);
    // sigma holds one flag per pattern, while error_bars is a single switch for the plot and goes
    // on as soon as one curve has sigmas.
    EXPECT_EQ(st.sigma[0], 0);
    EXPECT_EQ(st.sigma[1], 1);
    EXPECT_TRUE(st.error_bars);
    // With two curves on the plot, one reflection can no longer name it, so the title is emptied.
    EXPECT_EQ(st.main_title, "");
}

TEST(Seq_Hkl, BadFilesAreRefusedWithTheFileAndTheLine) {
    Seq_Fixture f("seq_hkl_bad");
    Spectrel_Params& st = f.s.st;
    // More data files than a curve holds.
    st.seq_hkl_file = f.Write("big_kvseq.hkl", Kvseq_Hkl(1001, false));
    f.kit.form_steps.push_back(Answer(9200, {}, 7));
    lecture_kvseq_hkl_list(f.s, "?");
    EXPECT_TRUE(Boxed(f, "big_kvseq.hkl, line 2: 1001 data files, more than a curve holds (Max_Points = 1000)"));
    EXPECT_FALSE(st.read_ok);
    // A damaged reflection line of the list.
    std::string t = Kvseq_Hkl(2, false);
    t.replace(t.find("   1   1   0"), 4, "  x1");
    // Starting from zero patterns lets the check below show that a failed read leaves no slot
    // behind.
    st.nb_patterns = 0;
    st.seq_hkl_file = f.Write("bad_kvseq.hkl", t);
    lecture_kvseq_hkl_list(f.s, "?");
    EXPECT_TRUE(Boxed(f, "bad_kvseq.hkl, line 10: no h k l in columns 1-12"));
    EXPECT_EQ(st.nb_patterns, 0);
    // No data file announced.
    st.seq_hkl_file = f.Write("none_kvseq.hkl", [] {
        // One data block still follows the header, so the refusal rests on the announced count.
        // The lambda returns by value: replace yields a reference to z, and the string is copied
        // out before z goes.
        std::string z = Kvseq_Hkl(1, false);
        return z.replace(z.find("files:     1"), 12, "files:     0");
    }());
    f.kit.form_steps.push_back(Answer(9200, {}, 7));
    lecture_kvseq_hkl_list(f.s, "?");
    EXPECT_TRUE(Boxed(f, "Number of data files = 0 !"));
}

// Distance d (1..7) of listing i: value and esd, distances 1-4 in a first
// table and 5-7 in a second one.
double Distance(int i, int d) { return 1.9 + 0.1 * d + 0.001 * i; }
// The esd counts units of the fourth decimal: distance 1 of listing 1 prints as 2.0010(12), a
// sigma of 0.0012. Its values run from 12 to 29 in the 12-listing run, always two digits, which
// keeps the line width constant.
int Esd(int i, int d) { return 10 + i + d; }

std::string Distance_Line(int i, int d, bool fixed) {
    // Mn1234 fills the six-character field; its label comes back cut to Mn12.
    static const char* atoms[7][2] = {{"Fe1", "O2"}, {"Fe1", "O1"}, {"Fe1", "O3"}, {"Ba1", "O2"},
                                      {"Fe2", "O4"}, {"Fe2", "O5"}, {"Mn1234", "Fe2"}};
    std::string l = Printf("%15s(%-6s - %-6s) %8.4f(%d)", "", atoms[d - 1][0], atoms[d - 1][1], Distance(i, d), Esd(i, d));
    // The text so far is 45 characters long with a two-digit esd, so this adds one blank and cuts
    // nothing.
    l.resize(46, ' ');
    // Translations are zero except for distance 1 (1 0 0) and distance 7 (0 0 -1). The labels show
    // each one added to 5, giving _655, _554 and otherwise _555.
    if (fixed) return l + Printf("(%2d   %2d   %2d)", d == 1 ? 1 : 0, 0, d == 7 ? -1 : 0);
    // The second layout has no opening parenthesis and starts the translations after 46 + 26 = 72
    // characters.
    return l + std::string(26, ' ') + Printf("%3d%3d%3d)", d == 1 ? 1 : 0, 0, d == 7 ? -1 : 0);
}

std::string Seq_Dis(int files) {
    std::string t = "# Sequential Korvel: \n# Number of data files: " + Printf("%5d", files) + "\n";
    for (int i = 1; i <= files; ++i) {
        t += "#  DIS file: run" + std::to_string(i) + "_1.dis\n        PROGRAM VALDRIS: bond valences\n\n";
        // Table 0 holds distances 1-4 in the parenthesised layout and table 1 holds 5-7 in the
        // other, so one listing exercises both.
        for (int table = 0; table < 2; ++table) {
            t += "   Distances less than  3.0000 Angstroms\n";
            // Eight lines stand between the table title and its first distance, here and in the
            // 1200-distance test. They contain parentheses too, so that sign alone does not mark a
            // distance.
            for (int k = 0; k < 8; ++k) t += " header line (" + std::to_string(k) + ")\n";
            for (int d = table ? 5 : 1; d <= (table ? 7 : 4); ++d) t += Distance_Line(i, d, table == 0) + "\n";
            t += " =====================================\n\n";
        }
    }
    return t;
}

TEST(Seq_Dist, DistanceCurvesAcrossTablesAndListingsWithTheirEsd) {
    Seq_Fixture f("seq_dist");
    Spectrel_Params& st = f.s.st;
    st.seq_dis_file = f.Write("run_1_seq.dis", Seq_Dis(Files));
    // The sixth distance, in the second table of every listing.
    f.kit.form_steps.push_back(Answer(9210, {{1, "6"}, {3, "Pressure"}}, 4));
    // In form 9210 control 1 is the distance number, 3 the X legend and 4 accepts. Numbering runs
    // on across tables: 6 is the second entry of the second table, after the four of the first.
    lecture_seq_dist(f.s, "?");
    ASSERT_TRUE(st.read_ok);
    // The list holds the distances of one listing, not 12 times 7.
    ASSERT_EQ(st.nb_distances, 7);
    EXPECT_EQ(st.distance_labels[0], "(Fe1  - O2_655)");
    EXPECT_EQ(st.distance_labels[4], "(Fe2  - O4_555)");
    EXPECT_EQ(st.distance_labels[6], "(Mn12 - Fe2_554)");
    for (int i = 1; i <= Files; ++i) {
        EXPECT_EQ(st.X_Of(1)[std::size_t(i - 1)], float(i));
        EXPECT_NEAR(st.Y_Of(1)[std::size_t(i - 1)], Distance(i, 6), 1e-5);
        EXPECT_NEAR(st.sigY[0][std::size_t(i - 1)], Esd(i, 6) * 1e-4, 1e-7);
    }
    EXPECT_EQ(st.main_title, "dist_(Fe2  - O5_555)");
    EXPECT_EQ(st.y_legend, "distance (\u00c5)");
    EXPECT_EQ(st.x_legend, "Pressure");
    EXPECT_TRUE(st.error_bars);
    EXPECT_TRUE(f.s.menus.dist_buttons_shown);
    plot_next_dist(f.s, 1);
    EXPECT_EQ(st.current_distance, 7);
    EXPECT_NEAR(st.Y_Of(1)[11], Distance(12, 7), 1e-5);
    plot_next_dist(f.s, 1);
    EXPECT_EQ(st.current_distance, 7);
    for (int k = 0; k < 6; ++k) plot_next_dist(f.s, -1);
    EXPECT_EQ(st.current_distance, 1);
    EXPECT_NEAR(st.Y_Of(1)[0], Distance(1, 1), 1e-5);
    plot_next_dist(f.s, -1);
    EXPECT_EQ(st.current_distance, 1);
    EXPECT_EQ(st.data_file[0].label, "(Fe1  - O2_655)");
}

TEST(Seq_Dist, MoreThanAThousandDistancesAreAllListed) {
    Seq_Fixture f("seq_dist_many");
    std::string t = "# Sequential Korvel: \n# Number of data files:     1\n   PROGRAM VALDRIS\n   Distances less than 3\n";
    for (int k = 0; k < 8; ++k) t += " header\n";
    // Pairs 1 to 6 repeat. Entry 1100 gives 1100 % 6 = 2, so pair 3 at 2.201; its number lies
    // above the 1000 points of a curve, a limit that must not apply to the list.
    for (int d = 1; d <= 1200; ++d) t += Distance_Line(1, 1 + d % 6, true) + "\n";
    f.s.st.seq_dis_file = f.Write("many_seq.dis", t + " ==========\n");
    f.kit.form_steps.push_back(Answer(9210, {{1, "1100"}}, 4));
    lecture_seq_dist(f.s, "?");
    EXPECT_EQ(f.s.st.nb_distances, 1200);
    EXPECT_EQ(f.s.st.current_distance, 1100);
    EXPECT_NEAR(f.s.st.Y_Of(1)[0], Distance(1, 1 + 1100 % 6), 1e-5);
}

TEST(Seq_Dist, OneListingGivesTheFileOrderAndAShortFileLeavesXOnly) {
    Seq_Fixture f("seq_dist_short");
    Spectrel_Params& st = f.s.st;
    std::string t = Seq_Dis(3);
    // Announces five listings where three follow; both texts are 27 characters long.
    t.replace(t.find("Number of data files:     3"), 27, "Number of data files:     5");
    st.seq_dis_file = f.Write("short_seq.dis", t);
    f.kit.form_steps.push_back(Answer(9210, {{1, "2"}}, 4));
    lecture_seq_dist(f.s, "_1.hkl");
    ASSERT_TRUE(st.read_ok);
    EXPECT_EQ(f.kit.loaded_templates.back().caption, "Select calculated distance to plot for phase #1:");
    // X is filled from the announced count, Y only from the listings found, so points 4 and 5 have
    // an X and a Y left at zero.
    EXPECT_EQ(st.X_Of(1), (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_NEAR(st.Y_Of(1)[2], Distance(3, 2), 1e-5);
    EXPECT_EQ(st.Y_Of(1)[3], 0.0f);
    // One listing: one point, plotted against the file order.
    Seq_Fixture g("seq_dist_one");
    g.s.st.seq_dis_file = g.Write("one_seq.dis", Seq_Dis(1));
    g.kit.form_steps.push_back(Answer(9210, {{1, "1"}, {3, "typed"}}, 4));
    lecture_seq_dist(g.s, "?");
    EXPECT_TRUE(g.s.st.file_order);
    // The typed legend gives way to the file order when there is a single point, unlike the
    // 12-listing run, which keeps "Pressure".
    EXPECT_EQ(g.s.st.x_legend, "File order");
}

// The gathered microstructure file: per data file a header and three
// reflection lines of the .mic layout.
double Size(int i, int r) { return 500.0 + 10.0 * i + r; }
double Strain(int i, int r) { return 20.0 + 0.5 * i + 0.1 * r; }

std::string Seq_Mic(int files) {
    std::string t = "# Sequential Korvel: \n# Number of data files: " + Printf("%5d", files) + "\n";
    for (int i = 1; i <= files; ++i) {
        t += "#  MIC file: run" + std::to_string(i) + "_1.mic\n ! Microstructure\n   !    s=1/d     HGo       HGi"
             "       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain\n";
        for (int r = 1; r <= 3; ++r) {
            std::string l;
            // Nine filler columns from 0.1 to 0.9 come before size and strain. A reader that picks
            // a wrong one gets a value below 1, far from sizes above 500 and strains above 20.
            for (int c = 0; c < 9; ++c) l += Printf("%10.4f", 0.1 * (c + 1));
            l += Printf("%10.2f%10.4f", Size(i, r), Strain(i, r));
            l += Printf("%6d%6d%6d", Hkl[r - 1][0], Hkl[r - 1][1], Hkl[r - 1][2]);
            t += "  " + l + "\n";
        }
        t += "\n";
    }
    return t;
}

TEST(Seq_Mic, SizeAndStrainOfOneReflectionOverTheRun) {
    Seq_Fixture f("seq_mic");
    Spectrel_Params& st = f.s.st;
    st.seq_mic_file = f.Write("run_seq.mic", Seq_Mic(Files));
    f.kit.form_steps.push_back(Answer(9220, {{1, "3"}}, 6));
    // In form 9220 control 1 is the reflection number and 6 accepts. Control 2 is left alone here,
    // and the size is plotted.
    lecture_seq_mic(f.s, "?");
    ASSERT_TRUE(st.read_ok);
    EXPECT_EQ(st.nb_reflections, 3);
    EXPECT_EQ(st.H_ref[2].hkl_label, "(   1   1   1)");
    for (int i = 1; i <= Files; ++i) {
        EXPECT_EQ(st.X_Of(1)[std::size_t(i - 1)], float(i));
        EXPECT_FLOAT_EQ(st.Y_Of(1)[std::size_t(i - 1)], float(Size(i, 3)));
    }
    EXPECT_EQ(st.y_legend, "size (\u00c5)");
    EXPECT_EQ(st.main_title, "(   1   1   1)");
    EXPECT_FALSE(st.error_bars);
    // The toolbar steps through the same list, the quantity kept.
    st.seq_quantity = "Max_strain";
    plot_following_hkl(f.s, -1);
    EXPECT_FLOAT_EQ(st.Y_Of(1)[6], float(Strain(7, 2)));
    // The legend really contains two percent signs; nothing formats this string here.
    EXPECT_EQ(st.y_legend, "strain (%% x10000)");
    // A second plot without a reset appends its list and its slot.
    f.kit.form_steps.push_back(Answer(9220, {{1, "1"}, {2, "1"}}, 6));
    lecture_seq_mic(f.s, "?");
    // The three reflections are read again behind the first three, so entry 4 repeats entry 1.
    EXPECT_EQ(st.nb_reflections, 6);
    EXPECT_EQ(st.H_ref[3].hkl_label, "(   1   0   0)");
    EXPECT_EQ(st.nb_patterns, 2);
    EXPECT_FLOAT_EQ(st.Y_Of(2)[0], float(Size(1, 1)));
}

// A .SEQ file of 12 refinements: one phase, three background parameters
// and two others.
std::string Seq_File() {
    std::string t = "NUMPAR   5\nNPHASE   1\n";
    for (int b = 1; b <= Files; ++b) {
        // PARVAL carries the block number and an external value from 201 to 212, the two X axes
        // the dialog offers.
        t += "NEW_REFINEMENT block " + std::to_string(b) + "\nPARVAL  " + std::to_string(b) + "  " +
             std::to_string(200 + b) + "\nGLOBAL_CHI_2  " + std::to_string(1.5 * b) + "\n";
        t += "  1  Bragg_R:  6.0  5.0\n  1  Scale:  " + std::to_string(b) + "  0.5\n  1  Overall_B:  1.0  0.1\n";
        const char* names[5] = {"Bck_1", "Bck_2", "Bck_3", "Cell_a", "Cell_c"};
        // The three Bck_ parameters are the ones the question drops: 7 curves without them, 10
        // with them.
        for (int k = 0; k < 5; ++k)
            t += "  " + std::to_string(k + 1) + "  " + names[k] + "  " + std::to_string(k + 0.01 * b) + "  0.02\n";
    }
    return t;
}

TEST(Seq_Dialogs, BackgroundQuestionChoiceOfCurvesAndCancelKeepingEarlierPatterns) {
    Seq_Fixture f("seq_dialogs");
    Spectrel_Params& st = f.s.st;
    st.seq_file = f.Write("run.SEQ", Seq_File());
    st.file_name = "run.SEQ";
    // Yes to the question: 1 + 4 + 2 curves; ticked: Cell_a alone.
    f.kit.form_steps.push_back(Answer(9190, {}, 2));
    // Controls after the tick boxes shift with the number of curves n: n + 1 picks the file order,
    // n + 2 the external parameter, n + 5 accepts and n + 6 cancels. With 7 curves these are 8, 9,
    // 12 and 13; with 10 curves accepting is 15.
    f.kit.form_steps.push_back(Answer(9191, {{6, "1"}, {8, "1"}, {11, ""}}, 12));
    lecture_seq_file(f.s);
    ASSERT_TRUE(st.read_ok);
    EXPECT_TRUE(st.seq_skip_bck);
    EXPECT_EQ(st.nb_patterns, 7);
    EXPECT_EQ(st.nb_plotted, 1);
    // A pattern number from 1, so the same curve is index 5 in data_file and trace_pattern.
    EXPECT_EQ(st.current_pattern, 6);
    EXPECT_EQ(st.data_file[5].label, "Cell_a");
    EXPECT_TRUE(st.trace_pattern[5]);
    EXPECT_FALSE(st.trace_pattern[0]);
    EXPECT_TRUE(st.file_order);
    const auto& t = f.kit.loaded_templates.back();
    EXPECT_EQ(t.caption, "SEQ file: run.SEQ");
    const auto& boxes = f.kit.loaded_templates;
    // The background question opens before the choice of curves, so it is the last template but
    // one.
    EXPECT_EQ(boxes[boxes.size() - 2].caption, "Spectrel \\ Plot of SEQ file parameters: ");

    // Appended: No keeps the background; two ticked leave the Y legend
    // blank; the curves carry their own numbers in the captions.
    f.kit.form_steps.push_back(Answer(9190, {}, 3));
    f.kit.form_steps.push_back(Answer(9191, {{1, "1"}, {2, "1"}, {12, "1"}, {14, ""}}, 15));
    lecture_seq_file(f.s);
    EXPECT_FALSE(st.seq_skip_bck);
    // 7 earlier patterns plus 10 new ones. Bck_3 is the eighth new curve, hence pattern 15 and
    // index 14.
    EXPECT_EQ(st.nb_patterns, 17);
    EXPECT_EQ(st.y_legend, "");
    EXPECT_EQ(st.x_legend, "External parameter");
    EXPECT_EQ(st.data_file[14].label, "Bck_3");

    // Cancel: the curves just made go, the 17 patterns stay.
    f.kit.form_steps.push_back(Answer(9190, {}, 2));
    f.kit.form_steps.push_back(Answer(9191, {}, 13));
    lecture_seq_file(f.s);
    EXPECT_EQ(st.nb_patterns, 17);
    EXPECT_FALSE(st.dialog_ok);
    // Checks that the points of the cancelled curves are gone as well as their count, while
    // pattern 17 keeps its 12 points.
    EXPECT_TRUE(st.X_Of(18).empty());
    EXPECT_EQ(st.Y_Of(17).size(), std::size_t(Files));
}

TEST(Seq_Dialogs, TwentyFiveCurvesInTwoColumns) {
    Seq_Fixture f("seq_columns");
    Spectrel_Params& st = f.s.st;
    st.file_name = "x.SEQ";
    for (int i = 1; i <= 25; ++i) {
        st.data_file.resize(25);
        st.data_file[std::size_t(i - 1)].label = i == 1 ? "Scale" : "P" + std::to_string(i);
    }
    f.kit.form_steps.push_back(Answer(9191, {}, 30));
    // Called without reading a file, so the labels set above are all it has to list.
    dialog_box_select_files_seq(f.s, 25);
    const auto& t = f.kit.loaded_templates.back();
    EXPECT_EQ(t.width, 250);
    // 25 tick boxes and six further controls; accepting is therefore 25 + 5 = 30.
    ASSERT_EQ(t.controls.size(), std::size_t(31));
    EXPECT_EQ(t.controls[0].text, "  1- Scale");
    // A column holds 20 boxes, so the 21st starts the second one at x = 110.
    EXPECT_EQ(std::pair(t.controls[20].x, t.controls[20].y), std::pair(110, 11));
    EXPECT_EQ(t.controls[25].x, 110);
    // The first control after the boxes sits below the five of the second column, at 11 * 5 + 20 =
    // 75.
    EXPECT_EQ(t.controls[25].y, 11 * 5 + 20);
    EXPECT_TRUE(st.dialog_ok);
    EXPECT_EQ(st.x_legend, "External parameter");
}

}  // namespace
}  // namespace Spectrel
