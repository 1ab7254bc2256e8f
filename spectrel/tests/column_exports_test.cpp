// The multi-column and XYY tables and the single-scan files.
#include <gtest/gtest.h>

#include <fstream>

#include "spectrel/export/export.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

std::vector<std::string> Lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> l;
    for (std::string t; std::getline(in, t);) l.push_back(t);
    return l;
}
void Two(Fixture& f) {
    Spectrel_Params& st = f.s.st;
    st.X = {{10, 11, 12}, {10.5f, 11.5f}}, st.Y = {{1, 2, 3}, {4, 5}};
    st.nb_patterns = st.nb_plotted = 2;
    st.trace_pattern = {true, true};
    st.data_file.resize(2);
    st.data_file[0] = {1, (f.dir / "a.dat").string(), "", "", "a"};
    st.data_file[1] = {1, (f.dir / "b.dat").string(), "", "", "b"};
    st.Xmin = 0, st.Xmax = 100;
    st.x_legend = "2 Theta (deg.)";
}
void Ok(Fixture& f, int form, int ok_id) {
    LTCX_UI::Recording_Kit::Form_Step st;
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = form;
    st.message.value1 = ok_id;  // the OK item after the pattern rows
    f.kit.form_steps.push_back(st);
}

// The lines of the multi-column file of the two patterns, both columns of
// each ticked, saved as t.XYN.
std::vector<std::string> Saved_Multi_Column(Fixture& f) {
    Ok(f, 3660, 8);
    f.kit.save_choices.push_back({true, (f.dir / "t").string()});
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    save_as_multi_file(f.s);
    return Lines(f.dir / "t.XYN");
}

TEST(Column_Exports, MultiColumnRowsFillMissingValuesWithZeros) {
    Fixture f("xyn");
    Two(f);
    const std::vector<std::string> l = Saved_Multi_Column(f);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[1], "!            X_1               a             X_2               b");  // titles end over their values
    EXPECT_EQ(l[2], "        10.00000         1.00000        10.50000         4.00000");
    EXPECT_EQ(l[4], "        12.00000         3.00000 000000000000000 000000000000000");
    EXPECT_FALSE(f.kit.script_ran_out);
}

// The window's ends belong to it: the full view (10 to 12, the data's own
// ends) keeps the first and last counts, as the XYY file does; a window
// inside the data leaves out what lies beyond it.
TEST(Column_Exports, MultiColumnRowsKeepThePointsAtTheWindowsEnds) {
    const struct {
        double xmin, xmax;
        const char *first, *last;
    } windows[] = {{10, 12, "        10.00000         1.00000        10.50000         4.00000",
                    "        12.00000         3.00000 000000000000000 000000000000000"},
                   {10.5, 11.5, "        10.00000 000000000000000        10.50000         4.00000",
                    "        12.00000 000000000000000 000000000000000 000000000000000"}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.xmin);
        Fixture f("xyn_ends");
        Two(f);
        f.s.st.Xmin = w.xmin, f.s.st.Xmax = w.xmax;
        const std::vector<std::string> l = Saved_Multi_Column(f);
        ASSERT_EQ(l.size(), 5u);
        EXPECT_EQ(l[2], w.first);
        EXPECT_EQ(l[3], "        11.00000         2.00000        11.50000         5.00000");
        EXPECT_EQ(l[4], w.last);
    }
}

TEST(Column_Exports, XyyRowsPutEachPatternInItsColumn) {
    Fixture f("xyy");
    Two(f);
    Ok(f, 3661, 6);
    f.kit.save_choices.push_back({true, (f.dir / "t").string()});
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    save_as_xyy_file(f.s);
    const std::vector<std::string> l = Lines(f.dir / "t.XYY");
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[1], "! 2 Theta (deg.)\t              a\t              b");
    EXPECT_EQ(l[5], "        10.50000\t               \t        4.00000");
}

TEST(Column_Exports, SingleScansAreListedAndReadBack) {
    Fixture f("scans");
    Two(f);
    f.s.st.temperature = {0.0f, 12.5f};
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    save_as_single_scans(f.s);
    EXPECT_EQ(Lines(f.dir / "a_scans.buf"), (std::vector<std::string>{"a_s1.dat", "a_s2.dat       12.50"}));
    Fixture g("scans_back");
    g.s.st.file_name = (f.dir / "a_s2.dat").string();
    g.s.st.format_number = 1;
    lecture_fichier(g.s);
    ASSERT_TRUE(g.s.st.read_ok);
    EXPECT_EQ(g.s.st.X.at(0), f.s.st.X[1]);
    EXPECT_EQ(g.s.st.Y.at(0), f.s.st.Y[1]);
}

}  // namespace
}  // namespace Spectrel
