// The picked points and the peak list saved: the d, Q and sin(theta)/lambda
// of a picked 2theta point, lists appended to, the points kept when the
// name is cancelled and dropped when the save is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "spectrel/export/export.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using LTCX_UI::Answer;

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

// A 2theta pattern (slot 1) and the picked points in slot 2.
void Pick(Fixture& f, std::vector<float> x, std::vector<float> y) {
    Spectrel_Params& st = f.s.st;
    st.X = {{10, 20, 30}, x}, st.Y = {{1, 2, 3}, y};
    st.trace_pattern = {true, false};
    st.nb_patterns = 2, st.calc_curve = false;
    st.wavelength = {1.5406, 1.5406};
    st.X_space = 1, st.tof_data = false, st.energy_data = false;
    st.nb_selected = int(x.size()), st.point_mode = 2;
}

TEST(Point_Lists, SelectedTwoThetaPointGivesDQAndSinThetaOverLambda) {
    Fixture f("pic_2theta");
    Pick(f, {30.0f}, {123.0f});
    const auto pic = f.dir / "points.PIC";
    f.kit.box_answers.push_back(Answer::Yes);
    f.kit.save_choices.push_back({true, (f.dir / "points").string()});
    save_selected_points(f.s);
    const std::string t = Slurp(pic);
    EXPECT_NE(t.find("#     2Theta(deg.)        d(\xC5)       Q(\xC5-1)      sinTh/l    intensity"), std::string::npos);
    EXPECT_NE(t.find("   1        30.00000         2.97621         2.11114         0.16800       123.00000\n"),
              std::string::npos)
        << t;
    EXPECT_EQ(f.s.st.nb_selected, 0);
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    // Picked again in the d space: the 2theta column is back at 30; the
    // list keeps the first block before the second.
    Pick(f, {2.97621f}, {5.0f});
    f.s.st.X_space = 3;
    f.kit.box_answers.push_back(Answer::Yes);
    f.kit.save_choices.push_back({true, pic.string()});
    save_selected_points(f.s);
    const std::string u = Slurp(pic);
    EXPECT_EQ(u.substr(0, t.size()), t);
    EXPECT_NE(u.find("         2.97621         2.11114         0.16800        30.00000         5.00000\n", t.size()),
              std::string::npos)
        << u;
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Point_Lists, CancelledNameKeepsThePointsRefusedSaveDropsThem) {
    Fixture f("pic_cancel");
    Pick(f, {30.0f, 31.0f}, {1.0f, 2.0f});
    f.kit.box_answers.push_back(Answer::Yes);
    f.kit.save_choices.push_back({false, ""});
    save_selected_points(f.s);
    EXPECT_EQ(f.s.st.nb_selected, 2);
    EXPECT_EQ(f.s.st.nb_patterns, 2);
    f.kit.box_answers.push_back(Answer::No);
    save_selected_points(f.s);
    EXPECT_EQ(f.s.st.nb_selected, 0);
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    // Background points: cancel keeps them, a save appends and drops them.
    Pick(f, {10.0f, 20.0f}, {3.0f, 4.0f});
    f.s.st.nb_selected = 0, f.s.st.nb_backgr = 2;
    f.kit.box_answers.push_back(Answer::Yes);
    f.kit.save_choices.push_back({false, ""});
    save_background_points(f.s);
    EXPECT_EQ(f.s.st.nb_backgr, 2);
    const auto bgr = f.dir / "b.BGR";
    { std::ofstream(bgr) << "! kept\n"; }
    f.kit.box_answers.insert(f.kit.box_answers.end(), {Answer::Yes, Answer::Ok, Answer::No});
    f.kit.save_choices.push_back({true, (f.dir / "b").string()});
    save_background_points(f.s);
    const std::string t = Slurp(bgr);
    EXPECT_EQ(t.rfind("! kept\n! Data file : ", 0), 0u) << t;
    EXPECT_NE(t.find("! Number of background points:      2\n"), std::string::npos);
    EXPECT_NE(t.find("         20.00000          4.00000\n"), std::string::npos) << t;
    EXPECT_EQ(f.s.st.nb_backgr, 0);
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Point_Lists, PeakListsAreAppendedAndLargeValuesReadBack) {
    Fixture f("aps");
    f.s.st.peak_list = {{12.5f, 300.0f, 10.0f}, {1.0e10f, 1.0f, 0.0f}};
    const auto aps = f.dir / "peaks.aps";
    for (int k = 0; k < 2; ++k) {
        f.kit.save_choices.push_back({true, (f.dir / "peaks").string()});
        save_peak_search_results(f.s);
    }
    const std::string t = Slurp(aps);
    const std::string block = t.substr(0, t.size() / 2);
    EXPECT_EQ(t, block + block);
    EXPECT_NE(block.find("            12.50000        300.00000         10.00000\n"), std::string::npos) << block;
    // A value wider than its field keeps a blank before it and reads back.
    EXPECT_EQ(block.find('*'), std::string::npos) << block;
    EXPECT_NE(block.find(" 10000000000.00000          1.00000          0.00000\n"), std::string::npos) << block;
}

}  // namespace
}  // namespace Spectrel
