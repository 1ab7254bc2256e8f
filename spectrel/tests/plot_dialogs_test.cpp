// The plot dialogs on the recording kit: the controls each hands the kit
// (kind, text, place, size, start state) against its table, the scripted
// answers (typed fields, checks, radio picks, scroll moves, Cancel) and
// what they leave, blank fields, fields that do not read, and the values.
#include <gtest/gtest.h>

#include <cmath>

#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"
#include "spectrel/rendering/plot_services.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Parts::Record_Of;
using Testing::Fixture;
using Kind = LTCX_UI::Form_Control_Kind;
using Msg = LTCX_UI::Form_Message_Kind;
using Step = LTCX_UI::Recording_Kit::Form_Step;
using Edit = LTCX_UI::Recording_Kit::Form_Edit;

// The user's edits, then a press of button `id`.
Step Press(int form, int id, std::vector<Edit> edits = {}) {
    Step st;
    st.edits = std::move(edits);
    st.message = {Msg::Push_Button, form, id, 0};
    return st;
}
// A scroll bar moved to `to` while the dialog stays open.
Step Move(int form, int id, int to) {
    Step st;
    st.edits = {{0, id, std::to_string(to)}};
    st.message = {Msg::Field_Changed, form, id, id};
    return st;
}

bool Shown(const Fixture& f, const std::string& text) {
    for (const std::string& c : f.kit.calls)
        if (c.starts_with("Show_Message_Box(") && c.find(text) != std::string::npos) return true;
    return false;
}

// Three patterns of four points; pattern 2 hidden when asked.
void Patterns(Fixture& f, bool hide_second = false) {
    Spectrel_Params& st = f.s.st;
    st.nb_patterns = 3, st.calc_curve = false;
    st.X = {{10, 20, 90, 180}, {10, 20, 90, 180}, {10, 20, 90, 180}};
    st.Y = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    st.trace_pattern = {true, !hide_second, true};
    st.nb_plotted = hide_second ? 2 : 3;
    st.data_file.resize(3);
    for (int p = 1; p <= 3; ++p) st.data_file[std::size_t(p - 1)].file_name = "p" + std::to_string(p) + ".dat";
    st.cw_data = true, st.tof_data = st.energy_data = false;
}

struct Want {
    int id;
    Kind kind;
    std::string text;
    int x, y, width;
};
// The controls of the last form loaded against a table (x, y, width of -1:
// not checked; the kit's automatic places are not the table's).
void Expect_Controls(const Fixture& f, const std::vector<Want>& want) {
    ASSERT_FALSE(f.kit.loaded_templates.empty());
    const auto& c = f.kit.loaded_templates.back().controls;
    ASSERT_EQ(c.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE("item " + std::to_string(k + 1));
        EXPECT_EQ(c[k].id, want[k].id);
        EXPECT_EQ(c[k].kind, want[k].kind);
        EXPECT_EQ(c[k].text, want[k].text);
        if (want[k].x >= 0) {
            EXPECT_EQ(c[k].x, want[k].x);
        }
        if (want[k].y >= 0) {
            EXPECT_EQ(c[k].y, want[k].y);
        }
        if (want[k].width >= 0) {
            EXPECT_EQ(c[k].width, want[k].width);
        }
    }
}

TEST(Plot_Dialogs, TablesReachTheKitAsPrinted) {
    Fixture f("dialog_tables");
    Patterns(f);
    // Style of pattern 2: the group, six radios, OK and Cancel; its style checked.
    Record_Of(f.s, 2).style = 3;
    f.kit.form_steps.push_back(Press(3601, 9));
    dialog_box_select_style(f.s, 2);
    std::vector<Want> style = {{1, Kind::Group_Box, "Select pattern style:", -1, -1, 90}};
    for (int k = 0; k < 6; ++k) style.push_back({2 + k, Kind::Radio_Button, Style_Names[k], 10, 21 + 11 * k, 90});
    style.push_back({8, Kind::Push_Button, "OK", 10, 98, 40});
    style.push_back({9, Kind::Push_Button, "Cancel", 60, 98, 40});
    Expect_Controls(f, style);
    EXPECT_TRUE(f.kit.loaded_templates.back().controls[0].bold);
    EXPECT_EQ(f.kit.loaded_templates.back().caption, "  2- p2.dat");
    EXPECT_EQ(f.kit.loaded_templates.back().width, 120);
    EXPECT_EQ(f.kit.loaded_templates.back().place_x, 0.0);
    // Frame features: nine rows of label, scroll bar and value, four checks.
    f.kit.form_steps.push_back(Press(3613, 33));
    dialog_box_frame_features(f.s);
    const char* rows[9] = {"Frame line thickness:", "Major X tics thickness:", "Major Y tics thickness:",
                           "Minor X tics thickness:", "Minor Y tics thickness:", "Major X tics length:",
                           "Major Y tics length:", "Minor X tics length:", "Minor Y tics length:"};
    const int start[9] = {3, 3, 3, 1, 1, 4, 4, 3, 3};
    std::vector<Want> frame;
    for (int r = 0; r < 9; ++r) {
        frame.push_back({3 * r + 1, Kind::Label, rows[r], 5, 10 + 11 * r, -1});
        frame.push_back({3 * r + 2, Kind::Trackbar, "", 85, 10 + 11 * r, 50});
        frame.push_back({3 * r + 3, Kind::Label, std::to_string(start[r]), 140, 10 + 11 * r, -1});
    }
    const char* sides[4] = {"Draw down X line", "Draw up X line", "Draw left Y line", "Draw right Y line"};
    for (int c = 0; c < 4; ++c) frame.push_back({28 + c, Kind::Check_Box, sides[c], 5, 120 + 11 * c, 150});
    frame.push_back({32, Kind::Push_Button, "OK", 25, 175, -1});
    frame.push_back({33, Kind::Push_Button, "Cancel", 75, 175, -1});
    Expect_Controls(f, frame);
    EXPECT_TRUE(f.kit.loaded_templates.back().controls[1].scroll_bar);
    // The zero shifts: bold labels at x 10, fields at x 150.
    f.kit.form_steps.push_back(Press(3621, 8));
    dialog_box_zero_shifts(f.s);
    Expect_Controls(f, {{1, Kind::Label, "Constant zero shift (z1):", 10, 10, 150},
                        {2, Kind::Edit_Field, "0", 150, 10, 50},
                        {3, Kind::Label, "Cos(Theta) dependent shift (z2):", 10, 21, 150},
                        {4, Kind::Edit_Field, "0", 150, 21, 50},
                        {5, Kind::Label, "Sin(Theta) dependent shift (z3):", 10, 32, 150},
                        {6, Kind::Edit_Field, "0", 150, 32, 50},
                        {7, Kind::Push_Button, "OK", 83, 54, 30},
                        {8, Kind::Push_Button, "Cancel", 166, 54, 30}});
    // The marker: 13 items, the size a real spin 0 to 5.
    f.kit.form_steps.push_back(Press(3643, 13));
    dialog_box_select_marker(f.s, 1);
    ASSERT_EQ(f.kit.loaded_templates.back().controls.size(), 13u);
    EXPECT_EQ(f.kit.loaded_templates.back().controls[10].kind, Kind::Real_Spin);
    EXPECT_EQ(f.kit.loaded_templates.back().controls[9].text, "Select size of marker:");
    // The zoom: 39 items, the rows' y and the buttons.
    f.kit.form_steps.push_back(Press(3656, 39));
    new_dialog_box_zoom(f.s);
    const auto& z = f.kit.loaded_templates.back().controls;
    ASSERT_EQ(z.size(), 39u);
    const int ys[12] = {21, 32, 43, 54, 65, 87, 98, 109, 120, 131, 153, 164};
    for (int r = 0; r < 12; ++r) {
        EXPECT_EQ(std::tuple(z[std::size_t(1 + 3 * r)].x, z[std::size_t(1 + 3 * r)].y), std::tuple(10, ys[r]));
        EXPECT_EQ(std::tuple(z[std::size_t(2 + 3 * r)].x, z[std::size_t(2 + 3 * r)].width), std::tuple(120, 50));
        EXPECT_EQ(std::tuple(z[std::size_t(3 + 3 * r)].x, z[std::size_t(3 + 3 * r)].kind), std::tuple(200, Kind::Check_Box));
    }
    EXPECT_EQ(std::tuple(z[37].x, z[37].y, z[38].x), std::tuple(83, 186, 166));
    // The legend places: 21 items, OK and Cancel at (150, 87) and (250, 87).
    f.kit.form_steps.push_back(Press(3651, 21));
    select_legends_positions(f.s);
    ASSERT_EQ(f.kit.loaded_templates.back().controls.size(), 21u);
    EXPECT_EQ(f.kit.loaded_templates.back().controls[19].x, 150);
    EXPECT_EQ(f.kit.loaded_templates.back().controls[20].y, 87);
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Plot_Dialogs, SelectionByCountHandsTheKitExactlyItsItems) {
    Fixture f("select_by_count");
    Spectrel_Params& st = f.s.st;
    for (int k = 4; k <= 28; ++k) {
        SCOPED_TRACE("items " + std::to_string(k));
        const int n = k - 2;
        st.nb_patterns = n, st.calc_curve = false;
        st.trace_pattern.assign(std::size_t(n), true);
        st.data_file.assign(std::size_t(n), {});
        f.kit.form_steps.push_back(Press(3630 + k, n + 2));
        dialob_box_select_files_nb_item(f.s);
        const LTCX_UI::Form_Template& t = f.kit.loaded_templates.back();
        ASSERT_EQ(int(t.controls.size()), k);
        const int columns = n > 20 ? 2 : 1;
        EXPECT_EQ(t.width, 150 * columns);
        for (int i = 1; i <= n; ++i) {
            const auto& c = t.controls[std::size_t(i - 1)];
            EXPECT_EQ(std::tuple(c.kind, c.x, c.y, c.width),
                      std::tuple(Kind::Check_Box, 10 + 125 * ((i - 1) / 20), 11 * ((i - 1) % 20 + 1), 120));
        }
        const int last_y = 11 * ((n - 1) % 20 + 1);
        const int x = 10 + 125 * (columns - 1);
        EXPECT_EQ(std::tuple(t.controls[std::size_t(n)].x, t.controls[std::size_t(n)].y), std::tuple(x, last_y + 20));
        EXPECT_EQ(std::tuple(t.controls[std::size_t(n + 1)].x, t.controls[std::size_t(n + 1)].text),
                  std::tuple(x + 50, std::string("Cancel")));
    }
    // The printed corners: 2, 19 and 21 entries.
    EXPECT_EQ(f.kit.loaded_templates[0].controls[2].y, 42);   // 2 entries: OK at (10, 42)
    EXPECT_EQ(f.kit.loaded_templates[17].controls[18].y, 209);  // 19: last box at (10, 209)
    EXPECT_EQ(f.kit.loaded_templates[17].controls[19].y, 229);
    EXPECT_EQ(std::tuple(f.kit.loaded_templates[19].controls[20].x, f.kit.loaded_templates[19].controls[20].y),
              std::tuple(135, 11));  // 21: the second column
    EXPECT_EQ(std::tuple(f.kit.loaded_templates[19].controls[21].x, f.kit.loaded_templates[19].controls[21].y),
              std::tuple(135, 31));
    // 45 patterns: three columns in both general lists (widths 450 and 600).
    st.nb_patterns = 45;
    st.trace_pattern.assign(45, true);
    st.data_file.assign(45, {});
    f.kit.form_steps.push_back(Press(3626, 47));
    new_dialog_box_select_files(f.s);
    EXPECT_EQ(std::tuple(f.kit.loaded_templates.back().width, f.kit.loaded_templates.back().controls[44].x), std::tuple(450, 260));
    f.kit.form_steps.push_back(Press(3627, 92));
    dialog_box_select_files(f.s);
    EXPECT_EQ(f.kit.loaded_templates.back().width, 600);
    f.kit.loaded_templates.pop_back(), f.kit.loaded_templates.pop_back();
    // Outside 4 to 28 nothing is shown.
    const std::size_t shown = f.kit.loaded_templates.size();
    st.nb_patterns = 1;
    dialob_box_select_files_nb_item(f.s);
    st.nb_patterns = 27;
    dialob_box_select_files_nb_item(f.s);
    EXPECT_EQ(f.kit.loaded_templates.size(), shown);
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Plot_Dialogs, SelectionAnswersAndCancelKeepCountAndFlagsTogether) {
    Fixture f("select_answers");
    Patterns(f, true);  // 1 and 3 drawn
    Spectrel_Params& st = f.s.st;
    st.current_pattern = 1;
    // One box ticked: it becomes current and its name the main title.
    f.kit.form_steps.push_back(Press(3635, 4, {{0, 1, "0"}, {0, 2, "1"}, {0, 3, "0"}}));
    dialob_box_select_files_nb_item(f.s);
    EXPECT_EQ(st.trace_pattern, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(std::tuple(st.nb_plotted, st.current_pattern, st.main_title, st.dialog_ok),
              std::tuple(1, 2, std::string("p2.dat"), true));
    // None ticked: nothing drawn, the current pattern kept.
    f.kit.form_steps.push_back(Press(3635, 4, {{0, 2, "0"}}));
    dialob_box_select_files_nb_item(f.s);
    EXPECT_EQ(std::tuple(st.nb_plotted, st.current_pattern), std::tuple(0, 2));
    // Cancel after ticking: the flags as they were and the count theirs.
    st.trace_pattern = {true, false, true};
    st.main_title = "kept";
    f.kit.form_steps.push_back(Press(3635, 5, {{0, 2, "1"}}));
    dialob_box_select_files_nb_item(f.s);
    EXPECT_EQ(st.trace_pattern, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(std::tuple(st.nb_plotted, st.dialog_ok, st.main_title), std::tuple(2, false, std::string("kept")));
    // The detectors' Cancel too; sections: section 3 draws patterns 21 to 30.
    f.kit.form_steps.push_back(Press(3628, 8, {{0, 3, "1"}}));
    dialog_box_select_sections(f.s);
    for (int p = 1; p <= 70; ++p) EXPECT_EQ(Parts::Plotted(st, p), p >= 21 && p <= 30) << p;
    EXPECT_EQ(st.main_title, "Section no: 3");
    f.kit.form_steps.push_back(Press(3629, 12, {{0, 1, "0"}}));
    dialog_box_select_detecteurs(f.s);
    EXPECT_EQ(f.kit.loaded_templates.back().controls[0].text, "counter 21");
    EXPECT_EQ(st.nb_plotted, 10);
    // Columns: every box cleared is refused with its message.
    st.nb_patterns = 3, st.trace_pattern = {true, true, true};
    std::vector<int> sx, sy;
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Press(3660, 11, {{0, 3, "0"}, {0, 4, "0"}, {0, 6, "0"}, {0, 7, "0"}, {0, 9, "0"}, {0, 10, "0"}}));
    EXPECT_FALSE(save_colonnes_dialog_box(f.s, sx, sy));
    EXPECT_TRUE(Shown(f, "! No selected column !"));
    EXPECT_FALSE(st.dialog_ok);
    f.kit.form_steps.push_back(Press(3661, 8, {{0, 3, "0"}}));
    EXPECT_TRUE(save_colonnes_yy_dialog_box(f.s, sy));
    EXPECT_EQ(sy, (std::vector<int>{0, 1, 1}));
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Plot_Dialogs, ScrollBarsUpdateTheirValueWhileOpenOkStoresCancelKeeps) {
    Fixture f("scroll_bars");
    int redraws = 0;
    f.Fake("dessin", [&](Session&, std::string_view) { ++redraws; });
    Plot_Values& pv = Plot_Of(f.s);
    // Frame line thickness moved twice, then OK through the command: one redraw.
    f.kit.form_steps.push_back(Move(3613, 2, 5));
    f.kit.form_steps.push_back(Move(3613, 2, 7));
    f.kit.form_steps.push_back(Press(3613, 32, {{0, 29, "0"}}));
    rw_control(f.s, 316);
    EXPECT_EQ(pv.frame_pen_width, 7);
    EXPECT_FALSE(pv.frame_top_side);
    EXPECT_EQ(redraws, 1);
    // The label beside the bar followed each move before OK.
    std::vector<std::string> labels;
    for (const std::string& c : f.kit.calls)
        if (c.starts_with("Form_Put_Text(3,")) labels.push_back(c);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_NE(labels[0].find("5"), std::string::npos);
    EXPECT_NE(labels[1].find("7"), std::string::npos);
    // A move then Cancel: nothing changes, no redraw.
    f.kit.form_steps.push_back(Move(3613, 2, 1));
    f.kit.form_steps.push_back(Press(3613, 33));
    rw_control(f.s, 316);
    EXPECT_EQ(pv.frame_pen_width, 7);
    EXPECT_EQ(redraws, 1);
    // Graduations: major X 0 is automatic, 4 fixed; the spin range holds 10.
    f.kit.form_steps.push_back(Move(3614, 2, 0));
    f.kit.form_steps.push_back(Move(3614, 5, 4));
    f.kit.form_steps.push_back(Press(3614, 13, {{0, 8, "15"}}));
    dialog_box_graduations(f.s);
    EXPECT_EQ(std::tuple(pv.x_grad_auto, pv.nb_y_grad, pv.y_grad_auto, pv.nb_x_minor), std::tuple(true, 4, false, 10));
    EXPECT_EQ(redraws, 2);
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Plot_Dialogs, FrameWidthFocusAndFieldsThatDoNotRead) {
    Fixture f("frame_width");
    Patterns(f);
    f.Fake("dessin");
    f.Fake("calcul_yextrema_range");
    Plot_Values& pv = Plot_Of(f.s);
    Spectrel_Params& st = f.s.st;
    f.kit.form_steps.push_back(Press(3612, 3, {{0, 2, "0.5"}}));
    dialog_box_frame_width(f.s);
    EXPECT_TRUE(st.dialog_ok);
    EXPECT_DOUBLE_EQ(pv.x_left_frame, 0.25);
    EXPECT_DOUBLE_EQ(pv.x_right_frame, 0.75);
    EXPECT_NEAR(pv.y_legend_place.x, 0.17, 1e-12);
    // 0.9 is held at the spin's 0.8; a word is refused with a box, nothing moves.
    f.kit.form_steps.push_back(Press(3612, 3, {{0, 2, "0.9"}}));
    dialog_box_frame_width(f.s);
    EXPECT_DOUBLE_EQ(pv.x_right_frame, 0.9);
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Press(3612, 3, {{0, 2, "abc"}}));
    dialog_box_frame_width(f.s);
    EXPECT_FALSE(st.dialog_ok);
    EXPECT_DOUBLE_EQ(pv.x_right_frame, 0.9);
    EXPECT_TRUE(Shown(f, "Frame width"));
    // Focus limits typed the wrong way round are put in order.
    st.data_xmin = 0, st.data_xmax = 200, st.Ymin = 0, st.Ymax = 10;
    f.kit.form_steps.push_back(Press(3611, 5, {{0, 2, "120"}, {0, 4, "30"}}));
    dialog_box_focus(f.s);
    EXPECT_EQ(std::tuple(st.Xmin, st.Xmax, pv.focus_active), std::tuple(30.0, 120.0, true));
    // A bad second field changes neither limit.
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Press(3611, 5, {{0, 2, "40"}, {0, 4, "x"}}));
    dialog_box_focus(f.s);
    EXPECT_EQ(std::tuple(st.Xmin, st.Xmax), std::tuple(30.0, 120.0));
    // Excluded regions: 30 to 20 becomes 30 to 30; a bad limit is refused by name.
    st.nb_excluded = 2, st.excluded = {{1, 2}, {3, 4}};
    f.kit.form_steps.push_back(Press(3609, 9, {{0, 4, "30"}, {0, 5, "20"}, {0, 7, "50"}, {0, 8, "60"}}));
    dialog_box_excluded_regions(f.s);
    EXPECT_EQ(st.excluded, (std::vector<std::pair<double, double>>{{30, 30}, {50, 60}}));
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Press(3609, 9, {{0, 4, "1"}, {0, 8, "zz"}}));
    dialog_box_excluded_regions(f.s);
    EXPECT_FALSE(st.dialog_ok);
    EXPECT_TRUE(Shown(f, "upper limit 2"));
    EXPECT_EQ(st.excluded[0].first, 30);
    // The same count reopens the texts accepted last, even after the limits
    // changed elsewhere; another count rebuilds from the limits.
    st.excluded[1] = {70, 80};
    f.kit.form_steps.push_back(Press(3609, 10));
    dialog_box_excluded_regions(f.s);
    EXPECT_EQ(f.kit.loaded_templates.back().controls[6].text, "50");
    st.nb_excluded = 1;
    f.kit.form_steps.push_back(Press(3609, 7));
    dialog_box_excluded_regions(f.s);
    EXPECT_EQ(f.kit.loaded_templates.back().controls[3].text, "30");
    st.nb_excluded = 2;
    f.kit.form_steps.push_back(Press(3609, 10));
    dialog_box_excluded_regions(f.s);
    EXPECT_EQ(std::tuple(f.kit.loaded_templates.back().controls[6].text, f.kit.loaded_templates.back().controls[7].text),
              std::tuple(std::string("70"), std::string("80")));
    // The integer: 25 regions are held at 10; a pattern number at the count.
    f.kit.form_steps.push_back(Press(3608, 3, {{0, 2, "25"}}));
    dialog_box_enter_integer(f.s, "excluded regions");
    EXPECT_EQ(st.nb_excluded, 10);
    f.kit.form_steps.push_back(Press(3608, 3, {{0, 2, "9"}}));
    dialog_box_enter_integer(f.s, "only_one_file");
    EXPECT_EQ(st.one_pattern, 3);
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Plot_Dialogs, ShiftsOffsetsAndTheZeroShiftAddUp) {
    Fixture f("shifts");
    Patterns(f, true);
    f.Fake("dessin");
    Spectrel_Params& st = f.s.st;
    Plot_Values& pv = Plot_Of(f.s);
    // z1 0.1 twice: every X of every pattern (hidden too) down by 0.2.
    for (int k = 0; k < 2; ++k) {
        f.kit.form_steps.push_back(Press(3621, 7, {{0, 2, "0.1"}, {0, 4, "0"}, {0, 6, ""}}));
        dialog_box_zero_shifts(f.s);
    }
    EXPECT_NEAR(st.X[1][2], 90 - 0.2, 1e-4);
    // A blank field took its default 0.
    EXPECT_EQ(st.zero_z3, 0.0);
    // Shifts: Y 100 on patterns 1 and 3 drawn moves 3 by 200 (its slot counts).
    f.kit.form_steps.push_back(Press(3622, 5, {{0, 2, "0"}, {0, 4, "100"}}));
    dialog_box_shifts(f.s);
    EXPECT_EQ(std::tuple(st.Y[0][0], st.Y[1][0], st.Y[2][0]), std::tuple(1.0f, 1.0f, 201.0f));
    EXPECT_EQ(std::tuple(pv.y_shift_total, pv.shift_y_user, pv.shift_x_user), std::tuple(100.0, true, false));
    // Offsets of one pattern: recorded for the caller, totals grow.
    f.kit.form_steps.push_back(Press(3623, 5, {{0, 2, "2"}, {0, 4, "3"}}));
    dialog_box_offsets(f.s, 3);
    EXPECT_EQ(std::tuple(st.pattern_x_offset[2], st.pattern_y_offset[2], st.total_offset_Y[2]), std::tuple(2.0, 3.0, 3.0));
    EXPECT_NEAR(st.X[2][0], 9.8, 1e-4);  // the caller moves it
    // All patterns: every one records and totals, only the drawn ones move.
    st.same_for_all = true;
    f.kit.form_steps.push_back(Press(3623, 5, {{0, 2, "1"}, {0, 4, "0"}}));
    dialog_box_offsets(f.s, -1);
    EXPECT_EQ(std::tuple(st.offset_X[0], st.offset_X[1], st.offset_X[2]), std::tuple(1.0, 1.0, 1.0));
    EXPECT_EQ(std::tuple(st.total_offset_X[1], st.total_offset_X[2]), std::tuple(1.0, 3.0));
    EXPECT_NEAR(st.X[0][0], 10.8, 1e-4);
    EXPECT_NEAR(st.X[1][0], 9.8, 1e-4);  // hidden: not moved
    EXPECT_EQ(st.pattern_x_offset[2], 0.0);  // nothing left for the caller to move again
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Plot_Dialogs, PatternLooksScopeAndConstants) {
    Fixture f("looks");
    Patterns(f);
    Spectrel_Params& st = f.s.st;
    // Same-for-all radios and their flags.
    f.kit.form_steps.push_back(Press(3641, 4, {{0, 3, "1"}}));
    dialog_box_same_for_all(f.s, "pen width");
    Expect_Controls(f, {{1, Kind::Radio_Button, "same pen width for all files", -1, -1, 125},
                        {2, Kind::Radio_Button, "one file, one pen width", -1, -1, 125},
                        {3, Kind::Radio_Button, "for a particular file", -1, -1, 125},
                        {4, Kind::Push_Button, "OK", -1, -1, -1},
                        {5, Kind::Push_Button, "Cancel", -1, -1, -1}});
    EXPECT_EQ(f.kit.loaded_templates.back().caption, "Select pen width");
    EXPECT_EQ(std::tuple(st.same_for_all, st.only_one_file), std::tuple(false, true));
    // Pen width 9 and marker size 7.5 are held by the spins.
    st.same_for_all = true;
    f.kit.form_steps.push_back(Press(3602, 3, {{0, 2, "9"}}));
    dialog_box_select_pen_width(f.s, 1);
    for (int p = 1; p <= 3; ++p) EXPECT_EQ(Record_Of(f.s, p).pen_width, 5);
    st.same_for_all = false;
    f.kit.form_steps.push_back(Press(3643, 12, {{0, 5, "1"}, {0, 11, "7.5"}}));
    dialog_box_select_marker(f.s, 2);
    EXPECT_EQ(std::tuple(Record_Of(f.s, 2).marker, Record_Of(f.s, 2).size), std::tuple(4, 5.0f));
    // Colours: a cancelled chooser leaves that pattern, the next takes its colour.
    st.only_one_file = false;
    Record_Of(f.s, 1).color = 7;
    f.kit.colour_choices = {{false, {}}, {true, {0, 0, 255}}, {true, {255, 0, 0}}};
    change_pattern_color(f.s);
    EXPECT_EQ(Record_Of(f.s, 1).color, 7);
    EXPECT_EQ(Record_Of(f.s, 2).color, 255 * 65536);
    EXPECT_EQ(Record_Of(f.s, 3).color, 255);
    // The wavelength: 0.05 refused, 1.5406 taken.
    st.wavelength = {1.54, 1.54, 1.54};
    f.kit.form_steps.push_back(Press(3646, 3, {{0, 2, "0.05"}}));
    select_longueurdonde(f.s, 2);
    EXPECT_EQ(std::tuple(st.wavelength[1], st.wavelength_ok), std::tuple(1.54, false));
    f.kit.form_steps.push_back(Press(3646, 3, {{0, 2, "1.5406"}}));
    select_longueurdonde(f.s, 2);
    EXPECT_EQ(std::tuple(st.wavelength[1], st.wavelength_ok), std::tuple(1.5406, true));
    // The extension forms.
    for (const auto& [typed, want] : {std::pair{"dat", "*.dat"}, {".dat", "*.dat"}, {"*.dat", "*.dat"},
                                      {"*.xy;*.dat", "*.xy"}, {"   dat", "*.dat"}}) {
        f.kit.form_steps.push_back(Press(3648, 3, {{0, 2, typed}}));
        get_extension_box(f.s);
        EXPECT_EQ(st.buffer_extension, want) << typed;
    }
    // d relabels without touching a value.
    f.kit.form_steps.push_back(Press(3645, 7, {{0, 4, "1"}}));
    dialog_box_modify_x_space(f.s);
    EXPECT_EQ(std::tuple(st.X_space, st.x_legend, st.X[0][1]), std::tuple(3, st.axis_title[5], 20.0f));
    // GSAS: constant wavelength after time of flight is refused.
    st.tof_data = true, st.file_read_ok = true;
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Press(3607, 3, {{0, 1, "1"}}));
    dialog_box_2theta_tof(f.s);
    EXPECT_TRUE(Shown(f, "can not be midex"));
    EXPECT_FALSE(st.file_read_ok);
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Plot_Dialogs, ZoomChecksEveryFieldBeforeStoringAny) {
    Fixture f("zoom");
    Patterns(f);
    int redraws = 0;
    f.Fake("dessin", [&](Session&, std::string_view) { ++redraws; });
    Spectrel_Params& st = f.s.st;
    Plot_Values& pv = Plot_Of(f.s);
    st.x_zoom_min = 10, st.x_zoom_max = 20;
    st.y_zoom_min = 0, st.y_zoom_max = 100;
    // A word in Xmin: its message, nothing stored, no redraw.
    st.Xmin = 1, st.Xmax = 2;
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Press(3656, 38, {{0, 3, "abc"}}));
    new_dialog_box_zoom(f.s);
    EXPECT_TRUE(Shown(f, " ! Erroneous value for Xmin !"));
    EXPECT_EQ(std::tuple(st.Xmin, st.Xmax, redraws, pv.zoom_active), std::tuple(1.0, 2.0, 0, false));
    // Manual graduations 5 and 18 widen the window; minor 2.6 gives 2, 0.5 gives 1.
    f.kit.form_steps.push_back(Press(3656, 38, {{0, 3, ""}, {0, 12, "5"}, {0, 13, "0"}, {0, 15, "18"}, {0, 16, "0"},
                                                {0, 9, "0"}, {0, 10, "0"}, {0, 33, "2.6"}, {0, 36, "0.5"}}));
    new_dialog_box_zoom(f.s);
    EXPECT_EQ(std::tuple(st.Xmin, st.Xmax, st.x_zoom_min), std::tuple(5.0, 20.0, 10.0));
    EXPECT_EQ(std::tuple(pv.nb_x_grad, pv.x_grad_auto), std::tuple(5, false));  // 0 intervals become 5
    EXPECT_EQ(std::tuple(pv.nb_x_minor, pv.nb_y_minor), std::tuple(2, 1));
    EXPECT_EQ(std::tuple(redraws, pv.zoom_active), std::tuple(1, true));
    // Graduations 10 and 10.05 on 10 to 20: "identical", nothing stored.
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Press(3656, 38, {{0, 3, "10"}, {0, 12, "10"}, {0, 15, "10.05"}, {0, 33, "word"}}));
    new_dialog_box_zoom(f.s);
    EXPECT_TRUE(Shown(f, " ! Warning: First and last X graduations are identical !"));
    EXPECT_EQ(std::tuple(st.Xmin, pv.nb_x_minor, redraws), std::tuple(5.0, 2, 1));
    // A number of intervals beyond any int: its message, nothing stored.
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Press(3656, 38, {{0, 3, "10"}, {0, 9, "1e20"}, {0, 10, "0"}}));
    new_dialog_box_zoom(f.s);
    EXPECT_TRUE(Shown(f, " ! Erroneous value for the number of X intervals"));
    EXPECT_EQ(std::tuple(st.Xmin, pv.nb_x_grad, redraws), std::tuple(5.0, 5, 1));
    // Cancel reads nothing and drops the kept zoom.
    f.kit.form_steps.push_back(Press(3656, 39, {{0, 3, "77"}}));
    new_dialog_box_zoom(f.s);
    EXPECT_EQ(std::tuple(st.Xmin, pv.zoom_active), std::tuple(5.0, false));
    EXPECT_FALSE(f.kit.script_ran_out);
}

// The full view's window is what the zoom dialog offers: confirmed as it
// opens on a fresh plot, it keeps the data's 10 to 180 and 1 to 4 (not the
// 0 to 1 of limits never set, which would show nothing).
TEST(Plot_Dialogs, ZoomOffersTheFullViewsLimits) {
    Fixture f("zoom_full");
    Patterns(f);
    f.s.st.file_read_ok = true;
    dessin(f.s);
    Spectrel_Params& st = f.s.st;
    ASSERT_EQ(std::tuple(st.Xmin, st.Xmax, st.Ymin, st.Ymax), std::tuple(10.0, 180.0, 1.0, 4.0));
    f.kit.form_steps.push_back(Press(3656, 38));
    new_dialog_box_zoom(f.s);
    EXPECT_EQ(std::tuple(st.Xmin, st.Xmax, st.Ymin, st.Ymax), std::tuple(10.0, 180.0, 1.0, 4.0));
    EXPECT_TRUE(Plot_Of(f.s).zoom_active);
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Plot_Dialogs, LegendPlacesReflexionTextsAndFirstCallDialogs) {
    Fixture f("legends");
    f.Fake("dessin");
    Spectrel_Params& st = f.s.st;
    Plot_Values& pv = Plot_Of(f.s);
    const Legend_Place x_before = pv.x_legend_place;
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Press(3651, 20, {{0, 5, "1.5"}}));
    select_legends_positions(f.s);
    EXPECT_TRUE(Shown(f, "!! X position in the 0. - 1. range !!"));
    EXPECT_EQ(pv.x_legend_place, x_before);
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Press(3651, 20, {{0, 13, "-1"}, {0, 15, "45"}}));
    select_legends_positions(f.s);
    EXPECT_TRUE(Shown(f, "!! Centered format and non zero rotation value are incompatible !!"));
    EXPECT_FALSE(st.dialog_ok);
    f.kit.form_steps.push_back(Press(3651, 20, {{0, 5, "0.3"}, {0, 13, "-1"}, {0, 15, "0"}, {0, 7, "10"}}));
    select_legends_positions(f.s);
    EXPECT_TRUE(st.dialog_ok);
    EXPECT_EQ(std::tuple(pv.x_legend_place.x, pv.x_legend_font.angle, pv.symbol_font.angle), std::tuple(0.3, 10.0, 10.0));
    // Two phases: 11 items; only the d box of phase 2 sets positions, clears indices.
    f.kit.form_steps.push_back(Press(3654, 10, {{0, 9, "1"}}));
    reflexion_text_dialog_box3(f.s, 2);
    EXPECT_EQ(f.kit.loaded_templates.back().controls.size(), 11u);
    EXPECT_EQ(std::tuple(pv.write_positions, pv.write_hkl_text), std::tuple(true, false));
    f.kit.form_steps.push_back(Press(3654, 10, {{0, 9, "0"}}));
    reflexion_text_dialog_box3(f.s, 2);
    EXPECT_FALSE(pv.write_positions);
    // Microstructure: size-strain while Williamson-Hall is on is refused.
    st.whp_plot = true, st.ass_plot = false;
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Press(3655, 3, {{0, 2, "1"}}));
    kvmic_dialog_box(f.s);
    EXPECT_TRUE(Shown(f, "WHP and ASS plots can not be mixed: please Reset !!"));
    EXPECT_EQ(std::tuple(st.whp_plot, st.ass_plot, st.dialog_ok), std::tuple(true, false, false));
    // The grid reopens as confirmed; a Cancel in between shows no change.
    f.kit.form_steps.push_back(Press(3615, 3, {{0, 1, "1"}}));
    dialog_box_grille(f.s);
    pv.x_grid = false;  // a plot file read since
    f.kit.form_steps.push_back(Press(3615, 4, {{0, 2, "1"}}));
    dialog_box_grille(f.s);
    f.kit.form_steps.push_back(Press(3615, 3));
    dialog_box_grille(f.s);
    EXPECT_EQ(std::tuple(pv.x_grid, pv.y_grid), std::tuple(true, false));
    // The orientation has no Cancel: closing it keeps the orientation.
    st.landscape = 1;
    Step close;
    close.edits = {{0, 2, "1"}};
    close.message = {Msg::Close_Request, 3606, 0, 0};
    f.kit.form_steps.push_back(close);
    orientation_box(f.s);
    EXPECT_EQ(st.landscape, 1);
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Plot_Dialogs, ThroughTheCommandsWithTheirLogLines) {
    Fixture f("commands_log");
    Patterns(f);
    int redraws = 0;
    f.Fake("dessin", [&](Session&, std::string_view) { ++redraws; });
    Spectrel_Params& st = f.s.st;
    st.log_file_on = true;
    // Patterns Style, one file one style: three dialogs in turn; the second
    // cancelled keeps its style, the others change.
    for (int p = 1; p <= 3; ++p) Record_Of(f.s, p).style = 1;
    f.kit.form_steps.push_back(Press(3641, 4, {{0, 2, "1"}}));
    f.kit.form_steps.push_back(Press(3601, 8, {{0, 6, "1"}}));
    f.kit.form_steps.push_back(Press(3601, 9, {{0, 6, "1"}}));
    f.kit.form_steps.push_back(Press(3601, 8, {{0, 7, "1"}}));
    rw_control(f.s, 310);
    EXPECT_EQ(std::tuple(Record_Of(f.s, 1).style, Record_Of(f.s, 2).style, Record_Of(f.s, 3).style), std::tuple(4, 1, 5));
    EXPECT_EQ(f.kit.loaded_templates[1].caption, "  1- p1.dat");
    EXPECT_EQ(f.kit.loaded_templates[3].caption, "  3- p3.dat");
    // A vertical line at exactly the left frame edge is taken.
    Plot_Of(f.s).x_origin = 10, Plot_Of(f.s).x_end = 180;
    f.kit.form_steps.push_back(Press(3605, 4, {{0, 2, "10"}, {0, 3, "1"}}));
    rw_control(f.s, 219);
    EXPECT_EQ(std::tuple(Plot_Of(f.s).vertical_line_x, Plot_Of(f.s).vertical_line), std::tuple(10.0, true));
    // Frame features and the zoom write their summaries.
    f.kit.form_steps.push_back(Move(3613, 2, 6));
    f.kit.form_steps.push_back(Press(3613, 32));
    rw_control(f.s, 316);
    f.kit.form_steps.push_back(Press(3656, 38));
    rw_control(f.s, 202);
    const std::string log = f.Log_Window();
    for (const char* line : {"> New frame features:\n", "     Frame line thickness   :    6\n",
                             "     Draw right Y line    : yes\n", "> Zoom on plot:\n",
                             "          . Number of X minor intervals:   5\n",
                             "          . Extra Y minor tics         : 0"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(log.find("          3 p3.dat" + std::string(18, ' ') + "Filled area"), std::string::npos) << log;
    EXPECT_FALSE(f.kit.script_ran_out);
}

}  // namespace
}  // namespace Spectrel
