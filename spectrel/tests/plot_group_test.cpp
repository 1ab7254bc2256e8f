// Plot-group and template files: written, read back and written again
// byte for byte; the reader's keyword forms and its refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "spectrel/export/plot_group.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

// Binary mode keeps the bytes as they are on disk, so byte-for-byte comparisons and the Latin-1
// degree sign hold on platforms that translate line ends. A file that cannot be opened gives an
// empty string, not an exception.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}
// The file without its second line (the time of writing).
std::string Undated(const std::string& t) {
    // a and b are the ends of the first and second lines: "A\nB\nC\n" has a = 1 and b = 3 and
    // becomes "A\nC\n". The text needs both line ends; with none, both are npos, b + 1 wraps to 0
    // and the text comes back whole.
    const std::size_t a = t.find('\n'), b = t.find('\n', a + 1);
    return t.substr(0, a + 1) + t.substr(b + 1);
}
// The temporary stream is flushed and closed at the end of the statement, so a reader called next
// sees the full text. A file already there is replaced, which lets the refusal cases share one
// name.
void Write(const std::filesystem::path& p, const std::string& t) { std::ofstream(p, std::ios::binary) << t; }

// Two patterns, one with sigmas in its own column, settings off their defaults.
void Load_Plot(Session& s) {
    Spectrel_Params& st = s.st;
    st.nb_patterns = st.nb_plotted = 2;
    st.trace_pattern = {true, true};
    // These values have short exact binary fractions (10.5, 150.5, 90.25), so seven printed
    // decimals lose nothing and the tests may compare whole vectors with EXPECT_EQ.
    st.X = {{10.0f, 10.5f, 11.0f}, {20.0f, 21.0f}};
    st.Y = {{100.0f, 150.5f, 90.25f}, {-3.5f, 7.0f}};
    st.sigma_arrays = true;
    st.sigY = {{10.0f, 12.25f, 9.5f}, {1.0f, 2.0f}};
    // This flag, not the presence of values in sigY, decides whether a slot gets a SIGY column:
    // slot 2 has sigmas 1 and 2 above but is written as a plain X Y block.
    st.sigma = {1, 0};
    st.data_file.resize(2);
    // The blank in this name and the comma in the label below check that both texts are taken
    // whole and not cut at a separator.
    st.data_file[0].file_name = "/data/first scan.dat";
    st.data_file[0].label = "Sample A, 300 K";
    st.data_file[1].file_name = "second.xy";
    st.pattern.resize(2);
    st.pattern[0] = {255, 3, 2.5f, 1, 2};
    st.pattern[1] = {65280, 0, 0.0f, 2, 1};
    st.nombre_de_points = {3, 2};
    st.main_title = "Two scans";
    st.x_legend = "2 Theta (deg.)";
    st.y_legend = "Counts";
    st.y_scale = Y_Scale::Sqrt;
    st.Xmin = 10, st.Xmax = 21, st.Ymin = -5, st.Ymax = 160;
    st.excluded = {{5.0, 9.5}, {30.0, 40.0}};
    // The count is kept apart from the vector and has to be changed together with it.
    st.nb_excluded = 2;
    st.frame_width = 0.6;
    st.error_bars = true;
    st.text_colours[0] = {10, 20, 30};
    st.plot_background = {250, 240, 230};
    s.plot.x_grid = true;
    s.plot.nb_x_grad = 4, s.plot.x_grad_auto = false, s.plot.nb_x_minor = 2;
    s.plot.frame_pen_width = 5;
    s.plot.x_legend_place = {0.55, 0.93, 0};
    s.plot.main_title_font = {"Arial", 18, true, false, false, true};
}

// The field checks show that the reader stored the values in a fresh session; writing that session
// again catches settings that no check names. This works because Load_Plot moves settings off
// their defaults: a line the reader dropped would come out with its default and change the second
// file.
TEST(Plot_Group, WrittenReadAndWrittenAgainIsTheSameFile) {
    Fixture a("sgf_write"), b("sgf_read");
    Load_Plot(a.s);
    const auto first = a.dir / "plot.sgf";
    ASSERT_TRUE(Write_Plot_Group(a.s, first.string(), false));
    // In "SGF" mode the reader takes its path from st.file_name; in "TPL" mode it takes it from
    // template_file_name of the plot group.
    b.s.st.file_name = first.string();
    lecture_fichier_sgf(b.s, "SGF");
    ASSERT_TRUE(b.s.st.read_ok);
    const Spectrel_Params& st = b.s.st;
    EXPECT_EQ(st.nb_patterns, 2);
    EXPECT_EQ(st.X[0], a.s.st.X[0]);
    EXPECT_EQ(st.Y[1], a.s.st.Y[1]);
    EXPECT_EQ(st.sigY[0], a.s.st.sigY[0]);
    EXPECT_EQ(st.pattern[0], a.s.st.pattern[0]);
    EXPECT_EQ(st.data_file[0].label, "Sample A, 300 K");
    EXPECT_EQ(st.data_file[0].file_name, "/data/first scan.dat");
    EXPECT_EQ(st.y_scale, Y_Scale::Sqrt);
    EXPECT_EQ(st.excluded, a.s.st.excluded);
    EXPECT_EQ(st.plot_background, a.s.st.plot_background);
    EXPECT_EQ(b.s.plot.main_title_font.face, "Arial");
    EXPECT_TRUE(b.s.plot.main_title_font.italic);
    EXPECT_EQ(b.s.plot.nb_x_grad, 4);
    EXPECT_EQ(b.s.plot.frame_pen_width, 5);
    EXPECT_DOUBLE_EQ(b.s.plot.frame_width_used, 0.6);
    const auto second = b.dir / "again.sgf";
    b.s.st.x_legend = a.s.st.x_legend;  // the file holds the axis title in its Latin-1 symbol form
    ASSERT_TRUE(Write_Plot_Group(b.s, second.string(), false));
    // The second line holds the time of writing and may differ between the two files, so it is cut
    // from both.
    EXPECT_EQ(Undated(Slurp(first)), Undated(Slurp(second)));
    const std::string text = Slurp(first);
    // \xB0 is the single Latin-1 byte of the degree sign. A hex escape runs on as long as hex
    // digits follow, and here the ')' ends it; a letter from a to f in that place would be
    // swallowed.
    EXPECT_NE(text.find("# X LEGEND TEXT   : 2q (\xB0)\n"), std::string::npos);
    EXPECT_NE(text.find("#   DATA: X Y SIGY\n     10.0000000    100.0000000     10.0000000\n"), std::string::npos);
    // The second slot has no sigmas of its own: a plain block.
    EXPECT_NE(text.find("#   DATA: X Y \n     20.0000000     -3.5000000\n"), std::string::npos);
}

TEST(Plot_Group, EachPatternKeepsItsOwnSigmas) {
    Fixture a("sgf_sigmas");
    Load_Plot(a.s);
    a.s.st.sigma = {1, 1};
    a.s.st.nb_patterns = 2;
    const auto p = a.dir / "s.sgf";
    ASSERT_TRUE(Write_Plot_Group(a.s, p.string(), false));
    const std::string text = Slurp(p);
    // The third column is sigY[1][1] = 2. Had the writer used the first slot's sigmas for this
    // section, the row would end in 12.25.
    EXPECT_NE(text.find("     21.0000000      7.0000000      2.0000000\n"), std::string::npos);
}

TEST(Plot_Group, TemplateStylesGoToTheProfileRecords) {
    Fixture a("tpl_write"), b("tpl_read");
    Load_Plot(a.s);
    // These styles differ from those in st.pattern, so finding them again in the reader's
    // PRF_pattern proves which set a template carries.
    a.s.st.PRF_pattern = {{255, 1, 1.5f, 1, 1}, {0, 2, 3.0f, 0, 2}};
    a.s.plot.write_prf_filename = true;
    const auto t = a.dir / "style.tpl";
    // With true the writer makes a template: settings and styles, but no point counts and no data
    // blocks.
    ASSERT_TRUE(Write_Plot_Group(a.s, t.string(), true));
    const std::string text = Slurp(t);
    EXPECT_EQ(text.find("NUMBER OF POINTS"), std::string::npos);
    EXPECT_EQ(text.find("DATA:"), std::string::npos);
    // A marker value: reading a template must leave the styles of the loaded patterns alone, so
    // this record has to be unchanged afterwards.
    b.s.st.pattern = {{1, 1, 1, 1, 1}};
    Plot_Group_Of(b.s).template_file_name = t.string();
    lecture_fichier_sgf(b.s, "TPL");
    EXPECT_EQ(b.s.st.PRF_pattern, a.s.st.PRF_pattern);
    EXPECT_EQ(b.s.st.pattern[0], (Pattern_Features{1, 1, 1, 1, 1}));
    EXPECT_TRUE(b.s.plot.write_prf_filename);
    const auto again = b.dir / "again.tpl";
    b.s.st.x_legend = a.s.st.x_legend;
    ASSERT_TRUE(Write_Plot_Group(b.s, again.string(), true));
    EXPECT_EQ(Undated(text), Undated(Slurp(again)));
}

// The order matters at the end: the two lines after the count of excluded regions are consumed as
// its two regions, so a line put between them would change what the test checks.
const char* Head =
    "# X SPACE:    1\n"
    "  Y SCALE: Sqrt\n"
    "   # GRID: 1 1\n"   // blanks before '#': no keyword
    "#  FRAME FEATURES: 0.95 12 -1 3 4 5\n"
    "# BACKGROUND PLOT COLOR  :  RGB(255,  0,  0)\n"
    "# PLOT FRAME COLOR       :  255\n"
    "# XMIN XMAX: 50.0 10.0\n"
    "# NUMBER OF EXCLUDED REGIONS: 2\n"
    "# PATTERN: 1 2\n"
    "# MARKER: 4 5\n";

TEST(Plot_Group, ReaderFormsOfTheKeywordLines) {
    Fixture f("sgf_forms");
    const auto p = f.dir / "forms.sgf";
    // The X Y block is read as a stream of numbers: three points need six values, so 13.0 pairs
    // with the 2.0 on the next line, and the text after the sixth value is ignored. The COMMENT
    // block goes row by row, with the rest of each row as the label. Sections fill slots in order
    // of appearance, so the one numbered 7 lands in slot 1.
    Write(p, std::string(Head) +
                 "# >>>>>>>> PATTERN #: 7\n#  NUMBER OF POINTS : 3\n#   DATA: X Y\n 12.0 1.0 13.0\n 2.0\n 14.0 3.0 junk\n"
                 "# >> PATTERN\n# NUMBER OF POINTS: 2\n# DATA: X Y COMMENT\n12.5 300.0 (1 1 0)  2\n13 4 (2 0 0)\n"
                 "# END OF FILE\n");
    f.s.st.file_name = p.string();
    lecture_fichier_sgf(f.s, "SGF");
    const Spectrel_Params& st = f.s.st;
    ASSERT_TRUE(st.read_ok);
    EXPECT_TRUE(st.cw_data);
    EXPECT_FALSE(st.tof_data);
    EXPECT_EQ(st.y_scale, Y_Scale::Sqrt);
    EXPECT_FALSE(f.s.plot.x_grid);
    // The width asked for, 0.95, stays in st.frame_width, while the width used becomes 0.7. The
    // 0.6 of the round-trip test is used unchanged.
    EXPECT_DOUBLE_EQ(f.s.plot.frame_width_used, 0.7);
    EXPECT_DOUBLE_EQ(st.frame_width, 0.95);
    EXPECT_EQ(f.s.plot.frame_pen_width, 3);      // 12: the default
    EXPECT_EQ(f.s.plot.x_major_tick_width, 3);   // -1: the default
    EXPECT_EQ(st.plot_background, (LTCX_UI::Colour{255, 0, 0}));
    // A bare number is a packed colour with red in the low byte, so 255 gives the same colour as
    // RGB(255, 0, 0).
    EXPECT_EQ(st.frame_colour, (LTCX_UI::Colour{255, 0, 0}));
    // The two region lines are taken as regions whatever they say.
    ASSERT_EQ(st.nb_excluded, 2);
    EXPECT_EQ(st.excluded[0], (std::pair<double, double>{1.0, 2.0}));
    EXPECT_EQ(st.excluded[1], (std::pair<double, double>{4.0, 5.0}));
    EXPECT_EQ(st.X[0], (std::vector<float>{12.0f, 13.0f, 14.0f}));
    EXPECT_EQ(st.Y[0], (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // at() throws if no labels were read, where [] would read past the end of the vector.
    EXPECT_EQ(st.H_ref.at(0).hkl_label, "(1 1 0)  2");
    EXPECT_EQ(st.H_ref.at(1).hkl_label, "(2 0 0)");
    // The X limits came from the points (50 > 10 asked for it).
    EXPECT_DOUBLE_EQ(st.Xmin, 12.0);
    // The limits span both sections: 12 and 14 come from the first, and the second one's 12.5 and
    // 13 lie between them.
    EXPECT_DOUBLE_EQ(st.Xmax, 14.0);
    EXPECT_EQ(st.nb_patterns, 2);
    EXPECT_TRUE(Plot_Group_Of(f.s).labels_present);
    // Counted from 1: the labels came from the second section, whose points are in X[1].
    EXPECT_EQ(Plot_Group_Of(f.s).labels_pattern, 2);
}

TEST(Plot_Group, RefusedFiles) {
    Fixture f("sgf_refused");
    struct Case {
        // box is a part of the text expected in the last message shown; when it is empty, only the
        // refusal itself is checked.
        std::string text, box;
    };
    const std::string many_sections = [] {
        std::string t;
        for (int k = 0; k < 16; ++k) t += "# PATTERN\n";
        return t + "# END OF FILE\n";
    }();
    for (const Case& c : {Case{"# PATTERN\n# NUMBER OF POINTS: 1\n# DATA: X Y\n1 2\n", ""},  // no END OF FILE
                          Case{"# NUMBER OF PATTERNS: 99\n# END OF FILE\n", "Increase Max_Patterns"},
                          Case{many_sections, "Increase Max_Patterns"},
                          Case{"# MARKER: 3\n# END OF FILE\n", "PATTERN NUMBER NOT DEFINED !"},
                          Case{"# PATTERN\n# NUMBER OF POINTS: 0\n# END OF FILE\n", "! NUMBER OF POINTS = 0 !"},
                          Case{"# PATTERN\n# DATA: X Y\n# END OF FILE\n", "NUMBER OF POINTS NOT DEFINED !"},
                          Case{"# FRAME FEATURES: 0.5 1 2\n# END OF FILE\n", "FRAME FEATURES"},
                          Case{"# X SPACE: 1\n# END OF FILE\n", ""},  // no pattern: an empty plot
                          // A section whose data block never came (it would
                          // be written again without its section).
                          Case{"# PATTERN\n# NUMBER OF POINTS: 2\n# DATA: X \n1 2\n3 4\n# END OF FILE\n",
                               "! Pattern 1 has no data lines ! (" + (f.dir / "bad.sgf").string() + ", line 6)"},
                          Case{"# PATTERN\n# NUMBER OF POINTS: 2\n# DATA: X Y\n1 2\n3 4\n# PATTERN\n"
                               "# NUMBER OF POINTS: 1\n# END OF FILE\n",
                               "! Pattern 2 has no data lines !"},
                          // A damaged number is refused, not left as a point of zeros.
                          Case{"# PATTERN\n# NUMBER OF POINTS: 3\n# DATA: X Y\n1 2\n3 4x\n5 6\n# END OF FILE\n",
                               "! Unreadable data line ! (" + (f.dir / "bad.sgf").string() + ", line 5)"},
                          Case{"# PATTERN\n# NUMBER OF POINTS: 2\n# DATA: X Y SIGY\n1 2 0.5\n3 nan 1\n# END OF FILE\n",
                               "! Unreadable data line ! ("}}) {
        const auto p = f.dir / "bad.sgf";
        Write(p, c.text);
        // Clears what earlier cases recorded, so that an old message cannot satisfy this case's
        // check.
        f.kit.calls.clear();
        f.s.st.file_name = p.string();
        f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
        lecture_fichier_sgf(f.s, "SGF");
        EXPECT_FALSE(f.s.st.read_ok) << c.text;
        if (!c.box.empty()) {
            ASSERT_FALSE(f.Boxes().empty()) << c.text;
            EXPECT_NE(f.Boxes().back().find(c.box), std::string::npos) << f.Boxes().back();
        }
        // A case that opens no box leaves its Ok in the queue; dropping it keeps the next case
        // from starting with a spare answer.
        f.kit.box_answers.clear();
    }
    // The section beyond the slots names the file and its line.
    Write(f.dir / "bad.sgf", many_sections);
    f.kit.calls.clear();
    // st.file_name still holds the path of bad.sgf from the loop.
    lecture_fichier_sgf(f.s, "SGF");
    EXPECT_NE(f.Boxes().back().find("bad.sgf, line 16"), std::string::npos) << f.Boxes().back();
}

// Counts of any size and sign (summed detector images, background
// subtracted data) are written so that they read back as they were.
TEST(Plot_Group, CountsOfAnySizeReadBack) {
    Fixture a("sgf_big"), b("sgf_big_read");
    Spectrel_Params& st = a.s.st;
    const std::vector<float> x = {10.0f, 10.5f, 11.0f, 11.5f, 12.0f};
    // Seven decimals would make 1.0e9 18 characters long, wider than the 15-character columns seen
    // for small values. 99999999.0f is stored as 100000000, since floats are 8 apart at that size.
    const std::vector<float> y = {1.0e9f, 99999999.0f, -2.5e8f, 1.5e12f, -0.0625f};
    const std::vector<float> e = {31622.78f, 1.0e8f, 15811.39f, 1.2247e6f, 0.25f};
    st.nb_patterns = st.nb_plotted = 1;
    st.trace_pattern = {true};
    st.X = {x}, st.Y = {y}, st.sigY = {e};
    st.sigma = {1};
    st.error_bars = true;
    st.nombre_de_points = {5};
    st.data_file.resize(1);
    st.pattern.resize(1);
    st.Xmin = 10, st.Xmax = 12, st.Ymin = -2.5e8, st.Ymax = 1.5e12;
    const auto file = a.dir / "big.sgf";
    ASSERT_TRUE(Write_Plot_Group(a.s, file.string(), false));
    // Asterisks are how a Fortran-style fixed field shows a number that does not fit.
    EXPECT_EQ(Slurp(file).find('*'), std::string::npos);
    b.s.st.file_name = file.string();
    lecture_fichier_sgf(b.s, "SGF");
    ASSERT_TRUE(b.s.st.read_ok) << (b.Boxes().empty() ? "" : b.Boxes().back());
    EXPECT_EQ(b.s.st.X[0], x);
    // Compared without tolerance: the digits written must be enough to give back the same float,
    // for large and small values alike.
    EXPECT_EQ(b.s.st.Y[0], y);
    EXPECT_EQ(b.s.st.sigY[0], e);
    EXPECT_EQ(b.s.st.Ymax, 1.5e12);
}

TEST(Plot_Group, SaveAsksForTheNameAndBeforeReplacing) {
    Fixture f("sgf_save");
    Load_Plot(f.s);
    const auto target = f.dir / "plot.SGF";
    // A new name without extension gets .SGF.
    f.kit.save_choices.push_back({true, (f.dir / "plot").string()});
    // Answers the message that follows a successful save.
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    save_as_sgf(f.s, "save");
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(f.s.st.file_name, target.string());
    // Existing: No keeps the old file, Yes replaces it.
    Write(target, "old\n");
    f.kit.save_choices.push_back({true, target.string()});
    f.kit.box_answers.push_back(LTCX_UI::Answer::No);
    save_as_sgf(f.s, "save");
    EXPECT_EQ(Slurp(target), "old\n");
    f.kit.save_choices.push_back({true, target.string()});
    f.kit.box_answers.push_back(LTCX_UI::Answer::Yes);
    // Replacing takes two answers in this order: Yes to the question, then Ok to the closing
    // message. After No there is one box only.
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    save_as_sgf(f.s, "save");
    EXPECT_NE(Slurp(target).find("# END OF FILE"), std::string::npos);
    // A '.' in a folder name does not count as the extension.
    std::filesystem::create_directories(f.dir / "v1.2");
    f.kit.save_choices.push_back({true, (f.dir / "v1.2" / "style").string()});
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    save_as_sgf(f.s, "PRF_template");
    EXPECT_TRUE(std::filesystem::exists(f.dir / "v1.2" / "style.TPL"));
    // Cancel writes nothing.
    f.kit.save_choices.push_back({false, ""});
    save_as_sgf(f.s, "save");
    // "last" uses no file dialog and no box, so nothing is scripted for it; it writes last.sgf to
    // the plotter's folder, here the fixture's.
    save_as_sgf(f.s, "last");
    EXPECT_TRUE(std::filesystem::exists(f.dir / "last.sgf"));
    // Without the plotter's folder, the current one is left alone.
    std::filesystem::remove(f.dir / "last.sgf");
    f.s.st.spectrel_directory.clear();
    save_as_sgf(f.s, "last");
    // A relative name resolves against the working directory, the place where an empty folder name
    // would otherwise send the file.
    EXPECT_FALSE(std::filesystem::exists("last.sgf"));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "last.sgf"));
    // Fails if a save opened more dialogs or boxes than were scripted above.
    EXPECT_FALSE(f.kit.script_ran_out);
}

}  // namespace
}  // namespace Spectrel
