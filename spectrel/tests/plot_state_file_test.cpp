// The plot-state file: names with blanks, the title and the styles read
// back, a second save the same as the first, and the line a bad file
// stops at.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "spectrel/export/export.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

// Binary mode keeps line ends as they are, so two saves compare byte for byte. A file that can't
// be opened gives an empty string.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

void Plot(Session& s, const std::string& folder) {
    Spectrel_Params& st = s.st;
    st.nb_patterns = st.nb_plotted = 2;
    st.trace_pattern = {true, true};
    st.X = {{1, 2}, {3, 4}}, st.Y = {{5, 6}, {7, 8}};
    st.data_file.resize(2);
    // The blanks in this name and the comma in its title are what the reader must not split on.
    st.data_file[0] = {1, folder + "my scan 1.dat", "", "", "Sample one, 300 K"};
    st.data_file[1] = {4, folder + "b.xy", "", "", "B"};
    st.pattern = {{255, 3, 2.5f, 1, 2}, {65280, 0, 0.0f, 2, 1}};
    st.total_coef_mult_Y = {1.0, 2.5};
    st.total_offset_X = {0.0, 0.125};
    st.main_title = "Two scans";
    st.x_legend = "2 Theta (deg.)";
    st.y_legend = "Counts";
    st.Xmin = 1, st.Xmax = 4, st.Ymin = 0, st.Ymax = 9;
    st.x_shift = 0.5;
    s.plot.x_grid = true;
    s.plot.main_title_font = {"Arial", 18, true, false, false, true};
    s.plot.x_legend_place = {0.55, 0.93, 0};
}

// One session saves, a second one reads the file and saves over it, so whatever the first read
// loses shows up as a difference in the text.
TEST(Plot_State_File, NamesWithBlanksAndTheTitleReadBackAndSaveAgainTheSame) {
    Fixture a("spx_write"), b("spx_read");
    const std::string folder = a.dir.string() + "/";
    Plot(a.s, folder);
    const auto first = a.dir / "state.SPX";
    // The chosen name has no extension; the save has to add ".SPX" for the text to be found under
    // `first`.
    a.kit.save_choices.push_back({true, (a.dir / "state").string()});
    a.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    save_as_spx(a.s);
    // Taken now, because the second save writes to the same path.
    const std::string text = Slurp(first);
    ASSERT_FALSE(text.empty());
    // The name stands in quotes without its folder, yet the read below must give back the full
    // path.
    EXPECT_NE(text.find("  \"my scan 1.dat\"         "), std::string::npos) << text;
    b.s.st.file_name = first.string();
    Call(b.s, "lecture_fichier_spx");
    ASSERT_TRUE(b.s.st.read_ok) << b.s.st.message;
    const Spectrel_Params& st = b.s.st;
    EXPECT_EQ(st.main_title, "Two scans");
    ASSERT_EQ(st.list_file_names.size(), 2u);
    EXPECT_EQ(st.list_file_names[0], folder + "my scan 1.dat");
    EXPECT_EQ(st.data_file[0].label, "Sample one, 300 K");
    EXPECT_EQ(st.data_file[1].format, 4);
    // Styles come back in `set_pattern`, not in `pattern`, which is why they are copied across
    // before the second save.
    EXPECT_EQ(st.set_pattern.at(0), a.s.st.pattern[0]);
    EXPECT_DOUBLE_EQ(st.total_coef_mult_Y.at(1), 2.5);
    EXPECT_DOUBLE_EQ(st.total_offset_X.at(1), 0.125);
    EXPECT_DOUBLE_EQ(st.x_shift, 0.5);
    EXPECT_TRUE(b.s.plot.x_grid);
    EXPECT_EQ(b.s.plot.main_title_font, a.s.plot.main_title_font);
    EXPECT_EQ(b.s.plot.x_legend_place, a.s.plot.x_legend_place);
    // Saved again from what was read (the styles as the settings give them).
    b.s.st.pattern = b.s.st.set_pattern;
    // The test never creates the two data files, so the points are taken from the first session.
    b.s.st.X = a.s.st.X, b.s.st.Y = a.s.st.Y;
    b.kit.save_choices.push_back({true, first.string()});
    // The file exists by now, so Yes to replacing it must come before the closing Ok.
    b.kit.box_answers.insert(b.kit.box_answers.end(), {LTCX_UI::Answer::Yes, LTCX_UI::Answer::Ok});
    save_as_spx(b.s);
    EXPECT_EQ(Slurp(first), text);
    EXPECT_FALSE(b.kit.script_ran_out);
}

TEST(Plot_State_File, AFailedReadNamesItsLine) {
    Fixture f("spx_bad");
    const auto p = f.dir / "bad.spx";
    std::ofstream(p) << "[X_space]:   1  0\n[Main legend]: t\n[X legend]: x\n[Y legend]: y\n"
                        "[Xmin Xmax]: 1 2\n[Ymin Ymax]: 1 2 3\n";
    f.s.st.file_name = p.string();
    lecture_fichier_spx(f.s);
    EXPECT_FALSE(f.s.st.read_ok);
    EXPECT_EQ(f.s.st.message, "line 6 (Ymin Ymax)");
    // Opening again empties the file, and the same session must replace its earlier message:
    // X_space 1 got through above, 7 is refused.
    std::ofstream(p) << "[X_space]:   7  0\n";
    lecture_fichier_spx(f.s);
    EXPECT_FALSE(f.s.st.read_ok);
    EXPECT_EQ(f.s.st.message, "line 1 (X_space)");
}

}  // namespace
}  // namespace Spectrel
