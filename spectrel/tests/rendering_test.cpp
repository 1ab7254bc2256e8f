// The plot redraw on the recording kit: graduations worked out by hand, the
// drawing order and limits of the redraw, the styles and markers as kit
// calls, the pseudo-3D steps, the Y scales that give the data back, the
// font lines read back and the texts of the plot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "spectrel/io/io.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

// n patterns of the same X with Y scaled by the pattern number; colours
// 1, 2, 3 ... so each one's line can be told in the record.
void Patterns(Fixture& f, int n, std::vector<float> x, std::vector<float> y, int style = 1) {
    Spectrel_Params& st = f.s.st;
    st.nb_patterns = st.nb_plotted = n;
    st.trace_pattern.assign(16, false);
    st.pattern.assign(16, Pattern_Features{});
    for (int p = 1; p <= n; ++p) {
        std::vector<float> yp = y;
        for (float& v : yp) v *= float(p);
        Set_Slot(f.s, p, x, yp);
        st.trace_pattern[std::size_t(p - 1)] = true;
        st.pattern[std::size_t(p - 1)] = {p, 0, 0, style, 1};
    }
    st.file_read_ok = true;
    f.kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1600, 1000});
}

std::vector<std::string> Calls_Starting(const Fixture& f, const std::string& head) {
    std::vector<std::string> out;
    for (const std::string& c : f.kit.calls)
        if (c.rfind(head, 0) == 0) out.push_back(c);
    return out;
}
int Count(const Fixture& f, const std::string& head) { return int(Calls_Starting(f, head).size()); }

TEST(Rendering, AutomaticGraduations) {
    struct Case {
        double lo, hi, step, first, last;
        int n;
    };
    for (const Case& c : {Case{10, 120, 20, 10, 130, 6}, {0.5, 3.2, 0.3, 0.5, 3.2, 9}, {-7, 53, 10, -10, 60, 7}}) {
        const Graduations g = graduations_automatiques(c.lo, c.hi);
        EXPECT_NEAR(g.step, c.step, 1e-9) << c.lo;
        EXPECT_NEAR(g.first, c.first, 1e-9) << c.lo;
        EXPECT_NEAR(g.last, c.last, 1e-9) << c.lo;
        EXPECT_EQ(g.n, c.n) << c.lo;
    }
    // A window without extent: one interval, no endless search.
    const Graduations flat = graduations_automatiques(5, 5);
    EXPECT_EQ(flat.n, 1);
    EXPECT_EQ(flat.first, 5);
    EXPECT_EQ(flat.last, 6);
    // The frame begins and ends on the rounded graduations: 10 .. 130.
    Fixture f("render_grad");
    Patterns(f, 1, {10, 60, 120}, {0, 50, 100});
    f.s.st.frame_width = 0.7;
    dessin(f.s);
    EXPECT_DOUBLE_EQ(f.s.plot.x_origin, 10);
    EXPECT_DOUBLE_EQ(f.s.plot.x_end, 130);
    EXPECT_NEAR(f.s.plot.x_scale, 0.7 / 120, 1e-12);
}

// Counts from 1000 to 26000 step by 3000: the Y numbers are multiples of
// the step through 0 (0, 3000, 6000 ...), not 1000, 4000, 7000.
TEST(Rendering, YGraduationsAreMultiplesOfTheirStep) {
    Fixture f("render_ygrad");
    Patterns(f, 1, {10, 60, 120}, {1000, 14000, 26000});
    dessin(f.s);
    const Plot_State& g = f.s.plot;
    ASSERT_GT(g.y_grad_step, 0);
    EXPECT_NEAR(g.y_grad_step, 3000, 1e-6);
    EXPECT_NEAR(std::remainder(g.y_first_grad, g.y_grad_step), 0, 1e-6) << g.y_first_grad;
    EXPECT_LE(g.y_origin, f.s.st.Ymin);
    EXPECT_GE(g.y_end, f.s.st.Ymax);
    std::vector<std::string> labels;
    for (const std::string& c : Calls_Starting(f, "Text("))
        if (c.find("\"3000\"") != std::string::npos || c.find("\"4000\"") != std::string::npos) labels.push_back(c);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_NE(labels[0].find("\"3000\""), std::string::npos) << labels[0];
}

TEST(Rendering, DrawingOrderAndKeptZoom) {
    Fixture f("render_order");
    Patterns(f, 3, {10, 20, 30}, {1, 2, 3});
    for (const bool ascending : {false, true}) {
        f.s.st.order_positive = ascending;
        f.kit.calls.clear();
        dessin(f.s);
        const std::vector<std::string> lines = Calls_Starting(f, "Plot_Data(lines");
        ASSERT_EQ(lines.size(), 3u);
        // Colour p is pattern p: the last drawn lies on top.
        const std::string first = ascending ? "colour 1)" : "colour 3)", last = ascending ? "colour 3)" : "colour 1)";
        EXPECT_NE(lines.front().find(first), std::string::npos) << lines.front();
        EXPECT_NE(lines.back().find(last), std::string::npos) << lines.back();
        EXPECT_NE(lines.front().find("3 points"), std::string::npos);
    }
    // A zoom stays through redraws.
    f.s.plot.zoom_active = true;
    f.s.st.Xmin = 12, f.s.st.Xmax = 18;
    dessin(f.s);
    dessin(f.s);
    EXPECT_EQ(f.s.st.Xmin, 12);
    EXPECT_EQ(f.s.st.Xmax, 18);
    EXPECT_EQ(f.s.plot.mouse_procedure, "mouse_zoom");
}

TEST(Rendering, LimitsOfTheKindsOfPlot) {
    Fixture f("render_limits");
    Patterns(f, 1, {2, 3, 5}, {4, 6, 9});
    f.s.st.plot_file_loaded = true;
    dessin(f.s);
    EXPECT_EQ(f.s.st.Xmin, 0);
    EXPECT_EQ(f.s.st.Ymin, 0);
    f.s.st.plot_file_loaded = false;
    // Error bars: +-sigma, then 10 % below, then 10 % above the lowered minimum.
    Patterns(f, 1, {1, 2, 3}, {10, 60, 110});
    f.s.st.sigY.assign(1, {5, 5, 5});
    f.s.st.sigma.assign(1, 1);
    f.s.st.error_bars = true;
    dessin(f.s);
    EXPECT_NEAR(f.s.st.Ymin, -6, 1e-9);
    EXPECT_NEAR(f.s.st.Ymax, 115 + 121 * 0.1, 1e-9);
    EXPECT_EQ(Count(f, "Plot_Data(error bars, 3 points, colour 1)"), 1);  // three bars, one batch
    f.s.st.error_bars = false;
    // The square F2 window with its red diagonal corner to corner.
    Patterns(f, 1, {0, 50, 100}, {10, 40, 80});
    f.s.st.single_crystal_prf = f.s.plot.plot_f2obs_f2calc = f.s.st.y_equals_x_line = true;
    f.kit.calls.clear();
    dessin(f.s);
    EXPECT_EQ(f.s.st.Xmin, 0);
    EXPECT_EQ(f.s.st.Ymin, 0);
    EXPECT_EQ(f.s.st.Xmax, 100);
    EXPECT_EQ(f.s.st.Ymax, 100);
    const auto red = std::find(f.kit.calls.begin(), f.kit.calls.end(), "Set_Colour(255)");
    ASSERT_NE(red, f.kit.calls.end());
    EXPECT_NE(std::find(red, f.kit.calls.end(), "Line(0.75, 0.15, 0.25, 0.85)"), f.kit.calls.end());
}

TEST(Rendering, ExcludedRegionBoundsAndTheirPen) {
    Fixture f("render_excl");
    Patterns(f, 1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6});
    f.s.st.excluded = {{3, 4}};
    EXPECT_EQ(test_zone_exclue(f.s, 3, 1), 1);  // on the lower bound
    EXPECT_EQ(test_zone_exclue(f.s, 4, 1), 1);
    EXPECT_EQ(test_zone_exclue(f.s, 2, 1), 0);
    EXPECT_EQ(test_zone_exclue(f.s, 5, 1), 0);
    // Plotted in the background colour across the region: three lines, the
    // pattern's, the background's from point 2 to 5, the pattern's again.
    f.s.st.hide_excluded = true;
    f.kit.calls.clear();
    dessin(f.s);
    const std::vector<std::string> lines = Calls_Starting(f, "Plot_Data(lines");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Plot_Data(lines, 2 points, colour 1)");
    EXPECT_EQ(lines[1], "Plot_Data(lines, 4 points, colour 16777215)");
    EXPECT_EQ(lines[2], "Plot_Data(lines, 2 points, colour 1)");
}

TEST(Rendering, StylesAndMarkersAsKitCalls) {
    struct Style_Case {
        int style;
        const char* call;
    };
    for (const Style_Case& c : {Style_Case{1, "Set_Line_Style(1, solid)"}, {2, "Set_Line_Style(1, dashed)"},
                                {3, "Set_Line_Style(1, dotted)"}, {4, "Plot_Segments(4 segments)"},
                                {5, "Plot_Polygons(1 polygons)"}}) {
        Fixture f("render_style");
        Patterns(f, 1, {10, 20, 30, 40}, {1, 2, 3, 4}, c.style);
        dessin(f.s);
        EXPECT_GE(Count(f, c.call), 1) << c.style;
        EXPECT_EQ(Count(f, "Plot_Data(lines"), c.style <= 3 ? 1 : 0) << c.style;
        if (c.style == 5) {
            EXPECT_EQ(f.kit.polygons.counts.back(), 4 + 3);  // the points, two feet, closed
        }
    }
    {
        Fixture f("render_style0");
        Patterns(f, 1, {10, 20, 30, 40}, {1, 2, 3, 4}, 0);
        dessin(f.s);
        EXPECT_EQ(Count(f, "Plot_Data("), 0);
    }
    // Markers 1 to 8 on two points: plus, cross and filled shapes as marker
    // sets, circles and squares as outlines, ticks as segments.
    struct Marker_Case {
        int type;
        const char* call;
        int count;
    };
    for (const Marker_Case& c :
         {Marker_Case{1, "Plot_Data(markers, 2 points", 1}, {2, "Plot_Data(markers, 2 points", 1},
          {3, "Plot_Data(markers, 2 points", 2}, {4, "Plot_Disc(", 2}, {5, "Plot_Data(markers, 2 points", 1},
          {6, "Rectangle(", 1 + 2}, {7, "Plot_Data(markers, 2 points", 1}, {8, "Plot_Segments(2 segments)", 1},
          {9, "Plot_Data(", 0}}) {
        Fixture f("render_marker");
        Patterns(f, 1, {10, 20}, {1, 2}, 0);
        f.s.st.pattern[0] = {255, c.type, 3.0f, 0, 1};
        dessin(f.s);
        EXPECT_EQ(Count(f, c.call), c.count) << c.type;
    }
}

TEST(Rendering, PseudoThreeDimensionalSteps) {
    Fixture f("render_3d");
    std::vector<std::string> shifts;
    f.Fake("shift_calc", [&shifts](Session& ss, std::string_view axis) {
        shifts.push_back(std::string(axis) + " " + std::to_string(axis == "X" ? ss.st.x_shift : ss.st.y_shift));
    });
    Patterns(f, 3, {10, 60, 110}, {0, 500, 1000});  // pattern 3 reaches 3000
    dessin(f.s);
    EXPECT_EQ(f.s.plot.x_range_first, 100);
    EXPECT_EQ(f.s.plot.y_range_first, 3000);
    plot_3d_options(f.s, "-");
    EXPECT_NEAR(f.s.st.shift_x, -10.0 / 3, 1e-9);
    EXPECT_NEAR(f.s.st.shift_y, -2000, 1e-9);
    EXPECT_FALSE(f.s.st.hidden_parts);
    plot_3d_options(f.s, "+");
    EXPECT_NEAR(f.s.st.shift_x, 10.0 / 3, 1e-9);
    EXPECT_NEAR(f.s.st.shift_y, 2000, 1e-9);
    EXPECT_TRUE(f.s.st.hidden_parts);
    EXPECT_NEAR(f.s.plot.x_shift_total, 0, 1e-9);
    ASSERT_EQ(shifts.size(), 4u);
    EXPECT_EQ(shifts[0], "X -3.333333");
    EXPECT_EQ(shifts[3], "Y 2000.000000");
}

TEST(Rendering, YScalesGiveTheDataBackExactly) {
    Fixture f("render_scales");
    Patterns(f, 2, {0, 0.5f, 1, 2}, {3e-6f, 0.7f, 12.5f, 1234.567f});
    f.s.st.X_space = 2;  // Q: the Y.Q2 scale is offered
    f.s.st.y_legend = "Intensity";
    f.s.st.order_positive = true;
    const auto before = f.s.st.Y;
    // The menu commands SQRT twice, log, Y.Q2, linear, then the exit, as
    // the kit delivers them to the message loop.
    for (int cmd : {304, 304, 303, 305, 302, Kit_Exit})
        f.kit.messages.push_back({LTCX_UI::Message_Type::Menu_Command, LTCX_UI::Main_Window, cmd});
    message_loop(f.s);
    ASSERT_TRUE(f.s.quit);
    f.s.quit = false;
    EXPECT_EQ(f.s.st.y_scale, Y_Scale::Linear);
    ASSERT_EQ(f.s.st.Y.size(), before.size());
    for (std::size_t p = 0; p < before.size(); ++p)
        EXPECT_EQ(std::memcmp(f.s.st.Y[p].data(), before[p].data(), before[p].size() * sizeof(float)), 0) << p;
    EXPECT_EQ(f.s.st.y_legend, "Intensity");
    // A scale's own routine on the values it made does nothing; on fresh
    // values (a file read again) it applies.
    sqrt_y_scale(f.s, "");
    EXPECT_EQ(f.s.st.y_legend, "SQRT[Intensity]");
    const auto once = f.s.st.Y;
    sqrt_y_scale(f.s, "");
    EXPECT_EQ(f.s.st.Y, once);
    log_y_scale(f.s, "");
    EXPECT_EQ(f.s.st.y_legend, "log[Intensity]");
    EXPECT_NEAR(f.s.st.Y[0][2], std::log(12.5), 1e-6);
    Set_Slot(f.s, 1, {0, 0.5f, 1, 2}, {1, 1, 1, 1});
    Set_Slot(f.s, 2, {0, 0.5f, 1, 2}, {1, 1, 1, 1});
    log_y_scale(f.s, "");
    EXPECT_EQ(f.s.st.Y[0][0], 0.0f);
    linear_y_scale(f.s, "");
    EXPECT_EQ(f.s.st.Y[0][0], 1.0f);
    // A negative value: the logarithm is refused, nothing changes.
    Set_Slot(f.s, 2, {0, 0.5f, 1, 2}, {1, -2, 1, 1});
    f.kit.calls.clear();
    log_y_scale(f.s, "plot");
    EXPECT_EQ(f.s.st.y_scale, Y_Scale::Linear);
    EXPECT_EQ(f.s.st.Y[1][1], -2.0f);
    EXPECT_EQ(Count(f, "Show_Message_Box(\" >> At least one point has a negative Y value"), 1);
}

// The columns after the face and its five blanks: the size in three, then
// ten blanks before each of the four attribute characters.
std::string Font_Columns(int size, const char* flags) {
    char t[8];
    std::snprintf(t, sizeof t, "%3d", size);
    std::string out = t;
    for (int k = 0; k < 4; ++k) out += std::string(10, ' ') + flags[k];
    return out;
}

TEST(Rendering, FontLinesReadBack) {
    Fixture f("render_fonts");
    Plot_State& g = f.s.plot;
    g.main_title_font = {"A face of twenty-two!", 18, true, true, false, true};
    g.x_legend_font = {"Arial", 9, false, false, true, false};
    std::ostringstream out;
    write_text_fonts(f.s, out, "set");
    std::istringstream in(out.str());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "");
    std::getline(in, line);
    EXPECT_EQ(line, "[TEXT FONTS]    Typeface               point     italic  underline  strikeout       bold");
    Plot_Font* roles[8] = {&g.main_title_font, &g.x_legend_font, &g.y_legend_font, &g.x_grad_font,
                           &g.y_grad_font, &g.file_names_font, &g.hkl_indices_font, &g.dialog_font};
    for (Plot_Font* r : roles) {
        ASSERT_TRUE(std::getline(in, line));
        Plot_Font back{"none", 1};
        read_font_params(line, back);
        Plot_Font want = *r;
        want.angle = 0;
        if (want.face.size() > 20) want.face.resize(20);
        EXPECT_EQ(back, want) << line;
    }
    EXPECT_EQ(out.str().find(" main title   :  A face of twenty-two     " + Font_Columns(18, "TTFT")),
              out.str().find(" main title"));
    // Lower-case t is not true; a line blank after its colon changes nothing.
    Plot_Font bold{"x", 1};
    read_font_params(" X legend     :  Arial                    " + Font_Columns(10, "FFFt"), bold);
    EXPECT_EQ(bold, (Plot_Font{"Arial", 10}));
    read_font_params(" X legend     :     ", bold);
    EXPECT_EQ(bold, (Plot_Font{"Arial", 10}));
    read_font_params(" X legend     :  Arial                     1x", bold);
    EXPECT_EQ(bold, (Plot_Font{"Arial", 10}));
    // The plot-group file: Symbol for the 2-theta legend, no (hkl) line
    // while no reflection text is shown.
    f.s.st.x_legend = "2 Theta";
    std::ostringstream sgf;
    write_text_fonts(f.s, sgf, "sgf");
    EXPECT_NE(sgf.str().find("#      X LEGEND:  Symbol     "), std::string::npos);
    EXPECT_EQ(sgf.str().find("(hkl) INDICES"), std::string::npos);
    g.write_hkl_text = true;
    std::ostringstream sgf2;
    write_text_fonts(f.s, sgf2, "sgf");
    EXPECT_NE(sgf2.str().find("# (hkl) INDICES:  "), std::string::npos);
    // The dialog fonts after an Arial 10 italic line.
    read_font_params(" dialog boxes :  Arial                    " + Font_Columns(10, "TFFF"), g.dialog_font);
    font_for_dialog_box(f.s);
    EXPECT_EQ(g.dialog_bold_font, (Plot_Font{"Arial", 10, true, false, false, true}));
}

TEST(Rendering, LegendPositionLines) {
    double x = 0.6, y = 0.92, r = 0;
    std::istringstream in("   X legend:\n main title:      -1.000  0.050  30.0\n   Y legend:     0.5, 0.5 zz\n");
    EXPECT_TRUE(read_legende_positions(in, x, y, r));
    EXPECT_EQ(x, 0.6);
    EXPECT_TRUE(read_legende_positions(in, x, y, r));
    EXPECT_EQ(x, -1.0);
    EXPECT_EQ(y, 0.05);
    EXPECT_EQ(r, 30.0);
    EXPECT_FALSE(read_legende_positions(in, x, y, r));
    EXPECT_EQ(x, 0.5);  // read before the failure
    EXPECT_FALSE(read_legende_positions(in, x, y, r));  // the end of the file
}

TEST(Rendering, LegendsInTheirFonts) {
    Fixture f("render_legends");
    Patterns(f, 1, {10, 20}, {1, 2});
    f.s.st.x_legend = "2 Theta";
    f.s.st.main_title = "Title";
    f.s.plot.main_title_place = {-0.1, 0.05, 0};
    dessin(f.s);
    const auto symbol = std::find_if(f.kit.calls.begin(), f.kit.calls.end(), [](const std::string& c) {
        return c.find("Set_Text_Font(\"Symbol\", 14 pt") != std::string::npos;
    });
    ASSERT_NE(symbol, f.kit.calls.end());
    EXPECT_NE(std::find_if(symbol, f.kit.calls.end(),
                           [](const std::string& c) { return c.find("\"2q (\u00b0)\")") != std::string::npos; }),
              f.kit.calls.end());
    // Centred: the title's text starts left of the middle by half its width.
    const std::vector<std::string> texts = Calls_Starting(f, "Text(");
    const auto title = std::find_if(texts.begin(), texts.end(),
                                    [](const std::string& c) { return c.find("\"Title\"") != std::string::npos; });
    ASSERT_NE(title, texts.end());
    EXPECT_LT(std::stod(title->substr(5)), 0.5);
    EXPECT_GT(std::stod(title->substr(5)), 0.45);
    // The time-of-flight legend: three pieces, the mu in the Symbol font.
    f.s.st.x_legend = "t.o.f.";
    f.kit.calls.clear();
    display_legendes(f.s);
    ASSERT_EQ(Count(f, "Text_Continued("), 2);
    EXPECT_EQ(Calls_Starting(f, "Text_Continued(")[0], "Text_Continued(\"m \")");
    // The file list: a file named "_" has its line but no sample.
    f.s.st.data_file.assign(1, Data_File_Features{});
    f.s.st.data_file[0].file_name = "/data/_";
    // The sample takes the settings file's marker until the user chose one.
    f.s.st.set_pattern.assign(1, Pattern_Features{0, 1, 3, 0, 1});
    f.kit.calls.clear();
    display_file_name(f.s);
    EXPECT_EQ(Count(f, "Plot_Data(markers"), 0);
    EXPECT_NE(std::find_if(f.kit.calls.begin(), f.kit.calls.end(),
                           [](const std::string& c) { return c.find("\"     1. _\"") != std::string::npos; }),
              f.kit.calls.end());
    f.s.st.data_file[0].file_name = "/data/sample.dat";
    f.kit.calls.clear();
    display_file_name(f.s);
    EXPECT_EQ(Count(f, "Plot_Data(markers, 1 points"), 1);
}

TEST(Rendering, ReflectionLabelsLeaveTheTickRows) {
    Fixture f("render_labels");
    Patterns(f, 4, {10, 20, 30, 40}, {5, 9, 7, 6});
    f.s.st.profile_kind[1] = true;  // a profile of the refinement program
    f.s.st.H_ref.assign(4, Reflection{});
    for (int j = 0; j < 4; ++j) f.s.st.H_ref[std::size_t(j)].hkl_label = "(  1  0  " + std::to_string(j) + ")";
    f.s.st.write_indices_reflexion.assign(1, true);
    f.s.st.H_ref[1].phase = f.s.st.H_ref[0].phase = f.s.st.H_ref[2].phase = f.s.st.H_ref[3].phase = 1;
    f.s.plot.write_hkl_text = true;
    const std::vector<float> ticks = f.s.st.Y[3];
    dessin(f.s);
    dessin(f.s);
    EXPECT_EQ(f.s.st.Y[3], ticks);
    EXPECT_GE(Count(f, "Text(") , 4);
}

TEST(Rendering, MouseProcedureOfTheMode) {
    Fixture f("render_mouse");
    struct Case {
        bool Plot_State::*flag;
        const char* procedure;
    };
    EXPECT_STREQ(Mouse_Procedure_For(f.s).procedure, "mouse_zoom");
    EXPECT_TRUE(Mouse_Procedure_For(f.s).moves);
    for (const Case& c : {Case{&Plot_State::background_mode, "mouse_background"},
                          {&Plot_State::select_points_mode, "selected_points_proc"},
                          {&Plot_State::integration_mode, "integration_proc"},
                          {&Plot_State::add_peaks_mode, "add_peaks_proc"},
                          {&Plot_State::remove_peaks_mode, "remove_peaks_proc"}}) {
        Plot_State saved = f.s.plot;
        f.s.plot.*c.flag = true;
        EXPECT_STREQ(Mouse_Procedure_For(f.s).procedure, c.procedure);
        EXPECT_EQ(Mouse_Procedure_For(f.s).cursor, LTCX_UI::Cursor_Shape::Cross);
        f.s.plot.*c.flag = false;
    }
    f.s.st.fit_mode = true;
    f.s.st.cw_data = false;
    EXPECT_STREQ(Mouse_Procedure_For(f.s).procedure, "tof_quenta_proc");
    f.s.plot.background_mode = true;  // the first set wins
    EXPECT_STREQ(Mouse_Procedure_For(f.s).procedure, "mouse_background");
}

// The bars follow the sigma flag the readers set: a pattern read with
// its sigmas shows them once the bars are switched on, one without shows none.
TEST(Rendering, ErrorBarsOfPatternsReadWithSigmas) {
    struct Case {
        const char *name, *text;
        int format;
        bool bars;
    };
    for (const Case& c : {Case{"xys.xy", "10 4 0.5\n11 9 1\n12 16 2\n", 1, true},
                          Case{"sig.sgf", "# PATTERN\n# NUMBER OF POINTS: 3\n# DATA: X Y SIGY\n10 4 0.5\n11 9 1\n12 16 2\n"
                                          "# END OF FILE\n", 0, true},
                          Case{"plain.sgf", "# PATTERN\n# NUMBER OF POINTS: 3\n# DATA: X Y\n10 4\n11 9\n12 16\n"
                                            "# END OF FILE\n", 0, false}}) {
        Fixture f("render_bars_read");
        f.s.st.sigma_arrays = true;
        f.s.st.file_name = f.Write(c.name, c.text);
        if (c.format != 0) {
            f.s.st.format_number = c.format;
            lecture_fichier(f.s);
        } else {
            Call(f.s, "lecture_fichier_sgf", "SGF");
        }
        ASSERT_TRUE(f.s.st.read_ok) << c.name;
        if (c.bars) {
            ASSERT_EQ(f.s.st.sigY.at(0), (std::vector<float>{0.5f, 1, 2})) << c.name;
        }
        f.s.st.trace_pattern.assign(16, true);  // every slot shown, as the allocated tables start
        f.kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1600, 1000});
        dessin(f.s);
        EXPECT_EQ(Count(f, "Plot_Data(error bars"), 0) << c.name;  // switched off
        f.s.st.error_bars = true;
        f.kit.calls.clear();
        dessin(f.s);
        EXPECT_EQ(Count(f, "Plot_Data(error bars, 3 points"), c.bars ? 1 : 0) << c.name;
        // The window takes in the bar below the lowest point.
        if (c.bars) {
            EXPECT_LT(f.s.st.Ymin, 4 - 0.5 + 1e-6) << c.name;
        }
    }
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

TEST(Rendering, SettingsFileFontsAndLegendPlaces) {
    // Fonts written as the settings file writes them read back through the
    // settings reader; a centred main title with a rotation and a line that
    // does not read take their start places.
    Testing::Fixture f("render_settings");
    Plot_State& g = f.s.plot;
    g.y_legend_font = {"Courier New", 11, false, true, true, false};
    g.dialog_font = {"Arial", 10, true, false, false, false};
    std::ostringstream fonts;
    write_text_fonts(f.s, fonts, "set");
    const Plot_State written = g;
    f.s.plot = Plot_State{};
    std::ofstream(f.dir / "spectrel.set")
        << fonts.str() << "\n[LEGENDS POSITIONS AND ROTATION]\n   X legend:      0.550  0.900  0.0\n"
        << "   Y legend:      0.050  0.400 abc\n main title:     -1.000  0.080 30.0\nfiles names:      0.650  0.300  0.0\n";
    f.s.st.settings_file = (f.dir / "spectrel.set").string();
    read_spectrel_set(f.s, false);
    EXPECT_EQ(g.y_legend_font, written.y_legend_font);
    EXPECT_EQ(g.main_title_font, written.main_title_font);
    EXPECT_EQ(g.dialog_bold_font, (Plot_Font{"Arial", 10, true, false, false, true}));
    EXPECT_EQ(g.x_legend_place, (Legend_Place{0.55, 0.9, 0}));
    EXPECT_NEAR(g.y_legend_place.x, g.x_left_frame - 0.08, 1e-12);
    EXPECT_EQ(g.y_legend_place.rotation, 90);
    EXPECT_EQ(g.main_title_place, (Legend_Place{-1.0, 0.05, 0}));
    EXPECT_EQ(g.file_names_place, (Legend_Place{0.65, 0.3, 0}));
}

}  // namespace
}  // namespace Spectrel
