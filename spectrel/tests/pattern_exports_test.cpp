// The X Y and INSTRM 0 exports: names, headers, the range written, the
// replace question, the even-step grid and the read back of the X Y file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "spectrel/export/export.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"
#include "spectrel/tests/form_answer.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

std::vector<std::string> Lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> l;
    for (std::string t; std::getline(in, t);) l.push_back(t);
    return l;
}

// One pattern of 21 points from 10 to 20 with sigmas, loaded from a file.
void Load(Fixture& f) {
    Spectrel_Params& st = f.s.st;
    std::vector<float> x, y, e;
    for (int i = 0; i <= 20; ++i) {
        x.push_back(float(10 + 0.5 * i));
        y.push_back(float(100 + 40 * std::sin(0.3 * i)));
        e.push_back(float(std::sqrt(y.back())));
    }
    st.X = {x}, st.Y = {y}, st.sigY = {e};
    st.sigma = {1};
    st.nb_patterns = st.nb_plotted = 1;
    st.trace_pattern = {true};
    st.data_file.resize(1);
    st.data_file[0].file_name = (f.dir / "scan.dat").string();
    st.data_file[0].format = 1;
    st.file_name = st.data_file[0].file_name;
    st.x_legend = "2 Theta (deg.)", st.y_legend = "Intensity";
    st.plot_title = st.main_title = "Quartz";
}

TEST(Pattern_Exports, YFormatFollowsTheFactorsDecade) {
    struct Case {
        float factor;
        const char* format;
    };
    for (const Case& c : {Case{1.0f, "F18.8"}, Case{9.99f, "F18.8"}, Case{250.0f, "F16.6"}, Case{10.0f, "F17.7"},
                          Case{1.0e8f, "F10.0"}, Case{0.5f, "F18.8"}, Case{0.0f, "F18.8"}, Case{-3.0f, "F18.8"},
                          Case{1.0e9f, "F18.8"}})
        EXPECT_EQ(get_yformat(c.factor), c.format) << c.factor;
}

TEST(Pattern_Exports, XyCommandExportIsReadBackByTheXyReader) {
    Fixture f("xy_cmd");
    Load(f);
    f.s.st.export_x1 = 12.0, f.s.st.export_x2 = 15.0;
    Call(f.s, "save_as_xy_file", "CMD");
    const auto path = f.dir / "scan_dat.XY";
    const std::vector<std::string> l = Lines(path);
    ASSERT_GE(l.size(), 7u);
    EXPECT_EQ(l[0], "! Initial file:   " + (f.dir / "scan.dat").string());
    EXPECT_EQ(l[1], "! Initial format:   1");
    EXPECT_EQ(l[2], "! WAVE (A):      1.54060     1.54439     0.50000");
    EXPECT_EQ(l[3], "! REM : data have been multiplied by     1.0000");
    EXPECT_EQ(f.s.st.npts_read, 7);  // 12.0 to 15.0 in steps of 0.5, both ends
    EXPECT_EQ(l.back().substr(0, 11), "    15.0000");
    // Read back: the same seven points.
    Fixture g("xy_cmd_back");
    g.s.st.file_name = path.string();
    g.s.st.format_number = 1;
    lecture_fichier(g.s);
    ASSERT_TRUE(g.s.st.read_ok);
    ASSERT_EQ(g.s.st.X.at(0).size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(g.s.st.X[0][i], f.s.st.X[0][i + 4], 1e-4);
        EXPECT_NEAR(g.s.st.Y[0][i], f.s.st.Y[0][i + 4], 1e-4);
    }
}

TEST(Pattern_Exports, XyMenuExportAsksTheNameAndBeforeReplacing) {
    Fixture f("xy_menu");
    Load(f);
    using Step = LTCX_UI::Recording_Kit::Form_Step;
    auto ok = [&f](bool sigmas) {
        Step st;
        if (sigmas) st.edits.push_back({0, 106, "1"});
        st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
        st.message.form = 3571;
        st.message.value1 = 1;
        f.kit.form_steps.push_back(st);
    };
    const auto target = f.dir / "out" / "mine.XY";
    std::filesystem::create_directories(f.dir / "out");
    ok(true);
    f.kit.save_choices.push_back({true, (f.dir / "out" / "mine").string()});
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    save_as_xy_file(f.s, "", "", 1.0f);
    std::vector<std::string> l = Lines(target);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[6], "!     X         Y        sig_Y");
    EXPECT_EQ(f.s.st.npts_read, 21);
    EXPECT_EQ(f.kit.Calls_Named("Select_Save_File").back().find(f.dir.string() + "/scan_dat.XY") == std::string::npos, false);
    // Existing: No leaves it, Cancel writes nothing.
    { std::ofstream(target) << "keep\n"; }
    ok(false);
    f.kit.save_choices.push_back({true, target.string()});
    f.kit.box_answers.push_back(LTCX_UI::Answer::No);
    save_as_xy_file(f.s, "", "", 1.0f);
    EXPECT_EQ(Lines(target), std::vector<std::string>{"keep"});
    ok(false);
    f.kit.save_choices.push_back({false, ""});
    save_as_xy_file(f.s, "", "", 1.0f);
    EXPECT_EQ(Lines(target), std::vector<std::string>{"keep"});
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Pattern_Exports, InstrmCommandExportKeepsEveryPointsStep) {
    Fixture f("instrm_cmd");
    Load(f);
    Call(f.s, "save_as_instrm_0_file", "CMD");
    const std::vector<std::string> l = Lines(f.dir / "scan_INSTRM0.dat");
    ASSERT_GE(l.size(), 10u);
    EXPECT_EQ(l[0], "! INSTRM_0 file created by Spectrel:");
    // 21 points: the step of the data, 0.5, and 21 counts on the grid.
    EXPECT_DOUBLE_EQ(f.s.st.export_step, 0.5);
    EXPECT_EQ(f.s.st.npts_read, 21);
    std::size_t grid = 0;
    while (grid < l.size() && l[grid].find("Quartz") == std::string::npos) ++grid;
    ASSERT_LT(grid, l.size());
    EXPECT_EQ(l[grid], "      10.000000       0.500000      20.000000  Quartz");
    // Ten counts a line, the last line the remaining one; on the knots the
    // spline gives the data rounded.
    ASSERT_EQ(l.size(), grid + 4);
    EXPECT_EQ(l[grid + 1].size(), 80u);
    EXPECT_EQ(l[grid + 3].size(), 8u);
    std::istringstream in(l[grid + 1] + l[grid + 2] + l[grid + 3]);
    for (int i = 0; i < 21; ++i) {
        long c = 0;
        in >> c;
        EXPECT_EQ(c, long(std::floor(f.s.st.Y[0][std::size_t(i)] + 0.5))) << i;
    }
}

// Counts beyond eight columns (1E12, beyond any 64-bit integer, negative)
// and a step below the six decimals of its field read back held by the
// program's own reader, never as asterisks, an undefined conversion or a
// step of 0; a step that gives more points than Spectrel reads is refused
// before anything is written.
TEST(Pattern_Exports, InstrmExportValuesBeyondTheirFieldsReadBackHeld) {
    Fixture f("instrm_edges");
    Load(f);
    Spectrel_Params& st = f.s.st;
    const std::filesystem::path out = f.dir / "scan_INSTRM0.dat";
    std::string text;
    for (const double count : {1.0e12, 3.0e19, -1.0e20, 99999999.0, 123456789.0}) {
        SCOPED_TRACE(count);
        Load(f);
        for (std::size_t i = 0; i < st.X[0].size(); ++i) {
            st.X[0][i] = float(0.001 + 2.5e-6 * double(i));
            st.Y[0][i] = float(count);  // a constant: the spline gives it back on every knot
        }
        Call(f.s, "save_as_instrm_0_file", "CMD");
        text = Testing::Slurp(out);
        EXPECT_EQ(text.find('*'), std::string::npos) << text;
        st.file_name = out.string();
        st.format_number = 2;
        lecture_fichier(f.s);
        ASSERT_TRUE(st.read_ok) << (f.Boxes().empty() ? text : f.Boxes().back());
        const std::vector<float>& x = st.X_Of(st.nb_patterns);
        const std::vector<float>& y = st.Y_Of(st.nb_patterns);
        ASSERT_EQ(y.size(), 21u);
        EXPECT_NEAR(x[1] - x[0], 2.5e-6, 1e-10) << text;
        for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], count, 1e-6 * std::fabs(count)) << i;
    }

    // A step of 1E-12 on the same range: refused, the file kept.
    st.Max_Points = 100000;
    f.kit.form_steps.push_back(Testing::Answer(3570, {{102, "0.001"}, {104, "0.00105"}, {106, "1E-12"}}, 1));
    f.kit.save_choices.push_back({true, out.string()});
    f.kit.box_answers = {LTCX_UI::Answer::Yes, LTCX_UI::Answer::Ok};
    save_as_instrm_0_file(f.s, "");
    EXPECT_EQ(Testing::Slurp(out), text);
    ASSERT_FALSE(f.Boxes().empty());
    EXPECT_NE(f.Boxes().back().find("The step gives more points than Max_Points = 100000"), std::string::npos)
        << f.Boxes().back();
}

// Data of an INSTRM 1 or INSTRM 6 file (formats 3 and 7) are counts per
// counter: the export writes them times the mean number of counters, with
// the header's warning saying so.
TEST(Pattern_Exports, InstrmExportOfCounterDataTimesTheMeanCounterNumber) {
    Fixture f("instrm_counters");
    Load(f);
    f.s.st.data_file[0].format = 3;
    f.s.st.mean_detector_number = 2.5;
    Call(f.s, "save_as_instrm_0_file", "CMD");
    const std::vector<std::string> l = Lines(f.dir / "scan_INSTRM0.dat");
    ASSERT_GE(l.size(), 10u);
    EXPECT_NE(std::find(l.begin(), l.end(), "!   Initial data have been multiplied by the mean number of detector"), l.end());
    std::size_t grid = 0;
    while (grid < l.size() && l[grid].find("Quartz") == std::string::npos) ++grid;
    ASSERT_EQ(l.size(), grid + 4);
    std::istringstream in(l[grid + 1] + l[grid + 2] + l[grid + 3]);
    for (int i = 0; i < 21; ++i) {
        long c = 0;
        in >> c;
        EXPECT_EQ(c, long(std::floor(2.5 * f.s.st.Y[0][std::size_t(i)] + 0.5))) << i;
    }
}

}  // namespace
}  // namespace Spectrel
