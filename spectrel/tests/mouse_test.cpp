// The mouse tools on the recording kit, driven by scripted mouse messages
// in window portions: the zoom rectangle against the transform inverted by
// hand, the read-out, the locked cursor, the reflection highlight drawn
// over the plot only, the reload of a rewritten profile file, the point
// tools entered by their commands, and the reflection lists.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <numbers>

#include "spectrel/calc/peak_search.hpp"
#include "spectrel/export/plot_group.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/tests/fixture.hpp"
#include "spectrel/tests/prf_text.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {
namespace {

using LTCX_UI::Message;
using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;
using Testing::Fixture;

void One_Pattern(Fixture& f, const std::vector<float>& x, const std::vector<float>& y) {
    Spectrel_Params& st = f.s.st;
    st.nb_patterns = st.nb_plotted = 1;
    st.current_pattern = 1;
    st.trace_pattern.assign(16, false);
    st.pattern.assign(16, Pattern_Features{});
    Set_Slot(f.s, 1, x, y);
    st.trace_pattern[0] = true;
    st.pattern[0] = {0, 1, 2.0f, 1, 1};
    st.file_read_ok = true;
    f.kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1600, 1000});
    dessin(f.s);
}

Message Mouse(Message_Type type, Mouse_Button b, double x, double y) {
    Message m;
    m.type = type, m.button = b, m.x = x, m.y = y;
    return m;
}
void Press(Fixture& f, Mouse_Button b, double x, double y) {
    f.kit.messages.push_back(Mouse(Message_Type::Mouse_Down, b, x, y));
    f.kit.messages.push_back(Mouse(Message_Type::Mouse_Up, b, x, y));
}
void Move(Fixture& f, double x, double y) { f.kit.messages.push_back(Mouse(Message_Type::Mouse_Move, Mouse_Button::None, x, y)); }
void Command(Fixture& f, int id) {
    Message m;
    m.type = Message_Type::Menu_Command, m.command = id;
    f.kit.messages.push_back(m);
}
// The script played through the program's own message loop.
void Play(Fixture& f) {
    f.s.quit = false;
    message_loop(f.s);
}

double Portion_X(const Session& s, double X) { return *get_coord_pixel(s, "X", X); }
double Portion_Y(const Session& s, double Y) { return *get_coord_pixel(s, "Y", Y); }

TEST(Mouse, ConversionsBothWays) {
    Fixture f("mouse_conv");
    One_Pattern(f, {10, 60, 120}, {0, 50, 100});
    const Plot_State& g = f.s.plot;
    EXPECT_DOUBLE_EQ(*get_coord_pixel(f.s, "X", g.x_origin), g.x_left_frame);
    EXPECT_DOUBLE_EQ(*get_coord_pixel(f.s, "Y", g.y_end + 1000), g.y_top_frame);  // clamped to the frame
    EXPECT_DOUBLE_EQ(*get_coord_pixel(f.s, "Y", g.y_origin - 1000), g.y_bottom_frame);
    EXPECT_NEAR(*get_position_curseur(f.s, "X", Portion_X(f.s, 47.5)), 47.5, 1e-9);
    EXPECT_NEAR(*get_position_curseur(f.s, "Yes", Portion_Y(f.s, 33)), 33, 1e-9);  // first character only
    EXPECT_FALSE(get_coord_pixel(f.s, "XX", 1));
    EXPECT_FALSE(get_position_curseur(f.s, "Z", 0.5));
}

TEST(Mouse, ZoomRectangleClickAndRightClick) {
    Fixture f("mouse_zoom");
    One_Pattern(f, {10, 60, 120}, {0, 50, 100});
    const Plot_State g = f.s.plot;
    // The window the corners stand for, by the transform inverted by hand.
    const double x1 = g.x_origin + (0.3 - g.x_left_frame) / g.x_scale, x2 = g.x_origin + (0.6 - g.x_left_frame) / g.x_scale;
    const double y_low = g.y_origin + (g.y_bottom_frame - 0.7) / g.y_scale,
                 y_high = g.y_origin + (g.y_bottom_frame - 0.4) / g.y_scale;
    f.kit.messages.push_back(Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, 0.3, 0.4));
    Move(f, 0.45, 0.55);
    f.kit.messages.push_back(Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, 0.6, 0.7));
    Play(f);
    // The kit drew the band at the move and took it away at the release.
    EXPECT_EQ(f.kit.Calls_Named("Rubber_Band").size(), 1u);
    EXPECT_EQ(f.kit.Calls_Named("Rubber_Band_Away").size(), 1u);
    EXPECT_FALSE(f.kit.Band_Shown());
    EXPECT_TRUE(f.s.plot.zoom_active);
    EXPECT_NEAR(f.s.st.Xmin, x1, 1e-9);
    EXPECT_NEAR(f.s.st.Xmax, x2, 1e-9);
    EXPECT_NEAR(f.s.st.Ymin, y_low, 1e-9);
    EXPECT_NEAR(f.s.st.Ymax, y_high, 1e-9);
    // The same rectangle dragged the other way round.
    Fixture b("mouse_zoom_back");
    One_Pattern(b, {10, 60, 120}, {0, 50, 100});
    b.kit.messages.push_back(Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, 0.6, 0.7));
    b.kit.messages.push_back(Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, 0.3, 0.4));
    Play(b);
    EXPECT_NEAR(b.s.st.Xmin, x1, 1e-9);
    EXPECT_NEAR(b.s.st.Ymax, y_high, 1e-9);
    // A click without a move leaves the window.
    const double before[4] = {f.s.st.Xmin, f.s.st.Xmax, f.s.st.Ymin, f.s.st.Ymax};
    Press(f, Mouse_Button::Left, 0.5, 0.5);
    Play(f);
    EXPECT_EQ(f.s.st.Xmin, before[0]);
    EXPECT_EQ(f.s.st.Xmax, before[1]);
    EXPECT_EQ(f.s.st.Ymin, before[2]);
    EXPECT_EQ(f.s.st.Ymax, before[3]);
    // The right click gives the whole data back.
    Press(f, Mouse_Button::Right, 0.5, 0.5);
    Play(f);
    EXPECT_FALSE(f.s.plot.zoom_active);
    EXPECT_EQ(f.s.plot.x_origin, g.x_origin);
    EXPECT_EQ(f.s.plot.x_end, g.x_end);
    EXPECT_EQ(f.s.plot.y_end, g.y_end);
}

TEST(Mouse, ReadOutTexts) {
    Fixture f("mouse_read");
    One_Pattern(f, {0, 60, 120}, {0, 50, 100});
    Spectrel_Params& st = f.s.st;
    st.cw_data = true, st.wavelength_from_file = true, st.X_space = 1;
    st.wavelength.assign(4, 1.5406);
    // d = 1.5406 / (2 sin 15 deg) = 2.976211.
    const double py = Portion_Y(f.s, 40);
    Read_Out r = Coordinates_Text(f.s, Portion_X(f.s, 30), py);
    EXPECT_NE(r.x.find("2Th =     30.00000 (\u00B0)  [d=   2.97621 A (wl =    1.54060 A)]"), std::string::npos) << r.x;
    EXPECT_EQ(r.y.substr(0, 16), "Y =   40.000    ");
    EXPECT_EQ(r.x.size(), 64u);
    r = Coordinates_Text(f.s, Portion_X(f.s, 0.05), py);
    EXPECT_NE(r.x.find("[d=  99.00000 A"), std::string::npos) << r.x;
    // On the frame edge and outside: the bare labels.
    r = Coordinates_Text(f.s, f.s.plot.x_left_frame, py);
    EXPECT_EQ(r.x, std::string("X = ") + std::string(60, ' '));
    st.wavelength_from_file = false;
    EXPECT_EQ(Coordinates_Text(f.s, Portion_X(f.s, 30), py).x.substr(0, 16), "X =     30.00000");
    // The intensity of the log and square-root scales.
    st.y_scale = Y_Scale::Log;
    EXPECT_NE(Coordinates_Text(f.s, Portion_X(f.s, 30), Portion_Y(f.s, 2)).y.find("/ I =   7.3891    "), std::string::npos);
    st.y_scale = Y_Scale::Sqrt;
    EXPECT_NE(Coordinates_Text(f.s, Portion_X(f.s, 30), Portion_Y(f.s, 30)).y.find("/ I =   900.00    "), std::string::npos);
    // The six-field status bar takes the texts in its fields 5 and 6.
    st.y_scale = Y_Scale::Linear;
    affichage_coordonnees(f.s, Portion_X(f.s, 30), py);
    EXPECT_EQ(f.s.menus.status_fields[4].text.substr(0, 16), "X =     30.00000");
    EXPECT_EQ(f.s.menus.status_fields[5].text.substr(0, 12), "Y =   40.000");
}

TEST(Mouse, LockedCursorFollowsThePattern) {
    Fixture f("mouse_locked");
    std::vector<float> x, y;
    for (int i = 0; i < 200; ++i) x.push_back(10 + 0.5f * float(i)), y.push_back(float(i));
    One_Pattern(f, x, y);
    f.s.st.locked_cursor = true;
    Move(f, Portion_X(f.s, 30.01), 0.5);
    Play(f);
    const Mouse_State& m = f.s.plot.mouse;
    ASSERT_EQ(m.nb_highlighted, 1);
    EXPECT_EQ(m.x_highlighted[0], 30.0f);
    EXPECT_EQ(m.y_highlighted[0], 40.0f);
    EXPECT_EQ(f.s.menus.status_fields[4].text.substr(0, 14), "X = 30.00000  ");
    Move(f, Portion_X(f.s, 50.49), 0.5);
    Play(f);
    EXPECT_EQ(m.x_highlighted[0], 50.5f);
    // Far from every point: the last mark stays.
    Move(f, Portion_X(f.s, 50.75), 0.5);
    Play(f);
    EXPECT_EQ(m.x_highlighted[0], 50.5f);
}

// A profile plot with four rows: observed, calculated, difference and ticks.
void Profile(Fixture& f, const std::vector<float>& ticks) {
    Spectrel_Params& st = f.s.st;
    std::vector<float> x, y;
    for (int i = 0; i < 400; ++i) x.push_back(10 + 0.05f * float(i)), y.push_back(100 + float(i % 37));
    st.nb_patterns = st.nb_plotted = 4;
    st.trace_pattern.assign(16, true);
    st.pattern.assign(16, Pattern_Features{});
    st.PRF_pattern.assign(16, Pattern_Features{0, 1, 2.0f, 0, 1});
    for (int p = 1; p <= 3; ++p) Set_Slot(f.s, p, x, y);
    Set_Slot(f.s, 4, ticks, std::vector<float>(ticks.size(), 50.0f));
    st.H_ref.assign(ticks.size(), Reflection{});
    for (std::size_t j = 0; j < ticks.size(); ++j) {
        st.H_ref[j].hkl_label = "(  1  0  " + std::to_string(j) + ")";
        st.H_ref[j].phase = j % 2 ? 2 : 1;
        st.H_ref[j].wave_index = 1;
        st.H_ref[j].lambda = 1.5406f;
    }
    st.prf_file_loaded = st.profile_loaded = true;
    st.format_number = 101;
    st.cw_data = true;
    st.wavelength.assign(8, 1.5406);
    st.file_read_ok = true;
    f.kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1600, 1000});
    dessin(f.s);
}

TEST(Mouse, HighlightDrawnOverThePlotOnly) {
    Fixture f("mouse_hkl");
    Profile(f, {12, 15, 15, 18});
    const Plot_State& g = f.s.plot;
    const double tick_y = Portion_Y(f.s, 50);
    // Within one tolerance of 15 (bounds included): both reflections there.
    EXPECT_EQ(affichage_hkl(f.s, "move", Portion_X(f.s, 15) + 0.999 * g.mouse_tolerance_x, tick_y), 2);
    EXPECT_EQ(g.mouse.nb_highlighted, 2);
    EXPECT_EQ(affichage_hkl(f.s, "move", Portion_X(f.s, 15) + 1.01 * g.mouse_tolerance_x, tick_y), 0);
    EXPECT_EQ(g.mouse.nb_highlighted, 2);  // the last marks stay
    EXPECT_EQ(affichage_hkl(f.s, "move", Portion_X(f.s, 15), tick_y + 2 * g.mouse_tolerance_y), 0);
    // Beyond the observed range a tick counts only when ticks may lie there.
    Set_Slot(f.s, 4, {12, 15, 15, 40}, std::vector<float>(4, 50.0f));
    EXPECT_EQ(affichage_hkl(f.s, "move", Portion_X(f.s, 40), tick_y), 0);
    f.s.st.tics_out_of_range = true;
    EXPECT_EQ(affichage_hkl(f.s, "move", Portion_X(f.s, 40), tick_y), 1);
    f.s.st.tics_out_of_range = false;
    Set_Slot(f.s, 4, {12, 15, 15, 18}, std::vector<float>(4, 50.0f));
    // The marks go to the window outside its kept drawing: a repaint is
    // the same drawing as a plain redraw.
    f.kit.calls.clear();
    f.s.kit.Redraw_Window(LTCX_UI::Main_Window);
    const std::vector<std::string> plain = f.kit.calls;
    Move(f, Portion_X(f.s, 18), tick_y);
    Play(f);
    EXPECT_EQ(g.mouse.nb_highlighted, 1);
    EXPECT_EQ(g.mouse.x_highlighted[0], 18.0f);
    Message expose;
    expose.type = Message_Type::Expose;
    f.kit.messages.push_back(expose);
    f.kit.calls.clear();
    Play(f);
    std::vector<std::string> repaint;
    bool in = false;
    for (const std::string& c : f.kit.calls) {
        if (c.rfind("Redraw_Window", 0) == 0) in = true;
        if (in && c.rfind("Wait_Message", 0) == 0) break;
        if (in) repaint.push_back(c);
    }
    EXPECT_EQ(repaint, plain);
    // A click lists the reflections under the cursor, in index order.
    Press(f, Mouse_Button::Left, Portion_X(f.s, 15), tick_y);
    Play(f);
    ASSERT_EQ(g.mouse.pick_menu.size(), 2u);
    EXPECT_EQ(g.mouse.pick_menu[0].substr(0, 36), "      2      15.0000   (  1  0  1)  ");
    EXPECT_NE(g.mouse.pick_menu[1].find("(  1  0  2)  1"), std::string::npos) << g.mouse.pick_menu[1];
    EXPECT_NE(f.kit.Pane_Text(g.mouse.info_window).find("(  1  0  1)  2"), std::string::npos);
}

TEST(Mouse, RewrittenProfileReloadsAndAHalfWrittenOneKeepsThePlot) {
    Fixture f("mouse_reload");
    Testing::Prf_Text p;
    const std::string path = f.Write("a.prf", p.Text());
    f.s.st.file_name = path;
    f.s.st.format_number = 101;
    f.kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1600, 1000});
    lecture_rietveld_file(f.s);
    ASSERT_TRUE(f.s.st.read_ok);
    dessin(f.s);
    ASSERT_EQ(f.s.st.nb_patterns, 4);
    const double mid = 0.5 * (f.s.plot.x_left_frame + f.s.plot.x_right_frame);
    Move(f, mid, 0.5);  // the first move reads the file once and keeps its time
    Play(f);
    EXPECT_EQ(f.s.st.nb_patterns, 4);
    const auto stamp = [&](int seconds) {
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(seconds));
    };
    // Rewritten by the refinement program: new values at the next move.
    Testing::Prf_Text q = p;
    q.glb1 = 0.5;
    f.Write("a.prf", q.Text());
    stamp(10);
    const float before = f.s.st.X[0][0];
    Move(f, mid, 0.5);
    Play(f);
    EXPECT_EQ(f.s.st.nb_patterns, 4);
    EXPECT_NEAR(f.s.st.X[0][0], before - 0.49f, 1e-3);
    // Caught half-written: the plot stays as it was, whole.
    const std::vector<std::vector<float>> shown = f.s.st.X;
    const std::string half = q.Text().substr(0, q.Text().size() / 2);
    f.Write("a.prf", half);
    stamp(20);
    Move(f, mid, 0.5);
    Play(f);
    EXPECT_EQ(f.s.st.nb_patterns, 4);
    EXPECT_EQ(f.s.st.X, shown);
    EXPECT_TRUE(f.s.st.file_read_ok);
    EXPECT_TRUE(f.s.st.prf_file_loaded);
    // Not read again until its time changes; then whole again.
    f.Write("a.prf", p.Text());
    stamp(30);
    Move(f, mid, 0.5);
    Play(f);
    EXPECT_NEAR(f.s.st.X[0][0], before, 1e-4);
}

TEST(Mouse, IntegrationLimitsOnTheGrid) {
    Fixture f("mouse_integration");
    std::vector<float> x, y;
    for (int i = 1; i <= 300; ++i) x.push_back(10.0f + 0.1f * float(i - 1)), y.push_back(float(i));
    One_Pattern(f, x, y);
    std::string limits;
    f.Fake("calcul_integration", [&](Session&, std::string_view arg) { limits = std::string(arg); });
    Command(f, 611);  // Integration
    Play(f);
    EXPECT_EQ(f.s.plot.mouse_procedure, "integration_proc");
    Press(f, Mouse_Button::Left, Portion_X(f.s, 20.15), Portion_Y(f.s, 100));
    Press(f, Mouse_Button::Left, Portion_X(f.s, 25.35), Portion_Y(f.s, 100));
    Play(f);
    EXPECT_EQ(limits, "102 155");
    EXPECT_EQ(f.s.plot.mouse.nb_selected_points, 0);  // ready for the next pair
    Press(f, Mouse_Button::Right, 0.5, 0.5);
    Play(f);
    EXPECT_EQ(f.s.plot.mouse_procedure, "mouse_zoom");
    EXPECT_FALSE(f.s.st.calc_curve);
}

// The files Spectrel adds to (its log and the integration table), through
// an integration chosen and measured with the mouse: another user's link
// planted at either name is replaced by Spectrel's own file, never written
// through; a name it cannot write is said, naming the file and the reason.
TEST(Mouse, TheLogAndTheIntegrationFileNeverWrittenThroughALink) {
    enum class At { Own_File, Link, Folder };
    const struct Case {
        bool log;  // else the integration file
        At at;
    } cases[] = {{true, At::Own_File}, {true, At::Link}, {true, At::Folder},
                 {false, At::Own_File}, {false, At::Link}, {false, At::Folder}};
    for (const Case& c : cases) {
        Fixture f("mouse_appended");
        std::vector<float> x, y;
        for (int i = 1; i <= 300; ++i) x.push_back(10.0f + 0.1f * float(i - 1)), y.push_back(float(i));
        One_Pattern(f, x, y);
        f.s.st.log_file_on = true;
        f.s.st.pattern_short_names = {"ni.dat"};
        const std::filesystem::path victim = f.dir / "victim.txt",
                                    file = c.log ? std::filesystem::path(f.s.st.log_file_name) : f.dir / "ni._INT";
        { std::ofstream(victim) << "someone else's\n"; }
        if (c.at == At::Own_File) std::ofstream(file) << "earlier\n";
        if (c.at == At::Link) std::filesystem::create_symlink(victim, file);
        if (c.at == At::Folder) std::filesystem::create_directory(file);
        Command(f, 611);  // Integration
        Play(f);
        Press(f, Mouse_Button::Left, Portion_X(f.s, 20.15), Portion_Y(f.s, 100));
        Press(f, Mouse_Button::Left, Portion_X(f.s, 25.35), Portion_Y(f.s, 100));
        Press(f, Mouse_Button::Right, 0.5, 0.5);
        Play(f);
        const std::string label = std::string(c.log ? "log " : "integration ") + std::to_string(int(c.at));
        std::ifstream planted(victim);
        std::string victim_text((std::istreambuf_iterator<char>(planted)), std::istreambuf_iterator<char>());
        EXPECT_EQ(victim_text, "someone else's\n") << label;
        const auto boxes = f.Boxes();
        if (c.at == At::Folder) {
            ASSERT_EQ(boxes.size(), c.log ? 1u : 2u) << label;  // the log said once, each integration line
            EXPECT_NE(boxes[0].find("Cannot add to " + file.lexically_normal().string() + " (Is a directory)"),
                      std::string::npos)
                << boxes[0];
            continue;
        }
        EXPECT_TRUE(boxes.empty()) << label << ": " << boxes.at(0);
        ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) << label;
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        const std::size_t own = c.at == At::Own_File ? 1 : 0;
        if (own) {
            EXPECT_EQ(lines.at(0), "earlier") << label;
        }
        if (c.log) {
            EXPECT_EQ(lines.at(own), " ");
            EXPECT_EQ(lines.at(own + 1), " > Integration calculation");
        } else {
            ASSERT_EQ(lines.size(), own + 2) << label;  // the header, then one measured line
            EXPECT_EQ(lines[own].substr(0, 20), "        Xlow       X");
            // From point 102 (10 + 0.1 * 101), the first one past the click at 20.15.
            EXPECT_EQ(lines[own + 1].substr(0, 10), "     20.10") << lines[own + 1];
        }
    }
}

TEST(Mouse, BackgroundAndSelectedPointsInTheNextSlot) {
    for (const bool background : {true, false}) {
        Fixture f(background ? "mouse_bg" : "mouse_sel");
        One_Pattern(f, {10, 60, 120}, {0, 50, 100});
        f.Fake("save_selected_points");
        f.Fake("save_background_points");
        Command(f, background ? 406 : 408);
        Play(f);
        EXPECT_EQ(f.s.plot.mouse_procedure, background ? "mouse_background" : "selected_points_proc");
        Press(f, Mouse_Button::Left, Portion_X(f.s, 30), Portion_Y(f.s, 20));
        Press(f, Mouse_Button::Left, Portion_X(f.s, 80), Portion_Y(f.s, 40));
        Press(f, Mouse_Button::Left, 0.01, 0.5);  // outside the frame: ignored
        Play(f);
        EXPECT_EQ(f.s.st.nb_patterns, 2);
        ASSERT_EQ(f.s.st.X[1].size(), 2u);
        EXPECT_NEAR(f.s.st.X[1][1], 80, 1e-4);
        EXPECT_EQ(f.s.st.data_file[1].file_name, background ? "background_points" : "selected_points");
        const Mouse_State& m = f.s.plot.mouse;
        const LTCX_UI::Window_Id w = background ? m.background_points_window : m.selected_points_window;
        const std::string list = f.kit.Pane_Text(w);
        EXPECT_NE(list.find(background ? "      2      80.00000      40.00000" : "      80.00000      40.00000"),
                  std::string::npos)
            << list;
        Press(f, Mouse_Button::Right, 0.5, 0.5);
        Play(f);
        EXPECT_EQ(f.s.plot.mouse_procedure, "mouse_zoom");
        const std::vector<float>& listed = background ? m.background_X : m.select_point_X;
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_NEAR(listed[0], 30, 1e-4);
        EXPECT_TRUE(f.kit.Menu_Enabled(417));
    }
}

TEST(Mouse, ReflectionListsInTheWorkingFolderAndStepping) {
    Fixture f("mouse_lists");
    Profile(f, {20, 21, 21, 25});
    f.s.st.working_directory = f.dir.string();
    liste_hkl(f.s);
    const std::string hkl = Testing::Slurp(f.dir / "bragg.hkl");
    EXPECT_NE(hkl.find("      1      20.0000   (  1  0  0)               1"), std::string::npos) << hkl;
    EXPECT_EQ(std::count(hkl.begin(), hkl.end(), '\n'), 4);
    display_liste_reflexions(f.s);
    const std::string lst = Testing::Slurp(f.dir / "reflections_positions.lst");
    // d = lambda / (2 sin theta), Q = 4 pi sin theta / lambda at 20 deg.
    EXPECT_NE(lst.find("   1         20.00000          4.43598          1.41641          0.11271          0.22543"),
              std::string::npos)
        << lst;
    // Stepping: one step lists both reflections at 21 (phases 2 and 1).
    f.s.st.room_for_calc = true;
    affichage_reflexion_suivante(f.s);
    EXPECT_EQ(f.s.st.X[4], std::vector<float>{20});
    affichage_reflexion_suivante(f.s);
    EXPECT_EQ(f.s.st.X[4], std::vector<float>{21});
    const std::string info = f.kit.Pane_Text(f.s.plot.mouse.info_window);
    EXPECT_NE(info.find("(  1  0  1)  2"), std::string::npos) << info;
    EXPECT_NE(info.find("(  1  0  2)  1"), std::string::npos) << info;
    EXPECT_EQ(f.s.st.data_file[4].file_name, "selected_(hkl)");
    affichage_reflexion_precedente(f.s);
    EXPECT_EQ(f.s.st.X[4], std::vector<float>{20});
    // In d space "next" goes to smaller values, "previous" to larger.
    // (d falls along the list there).
    f.s.st.X_space = 3;
    Set_Slot(f.s, 4, {25, 21, 21, 20}, std::vector<float>(4, 50.0f));
    affichage_reflexion_precedente(f.s);
    EXPECT_EQ(f.s.st.X[4], std::vector<float>{21});
    affichage_reflexion_suivante(f.s);
    EXPECT_EQ(f.s.st.X[4], std::vector<float>{20});
}

// A data pattern and, in slot 2, a list of three points at 20, 30 and 40.
void With_List(Fixture& f, bool peaks) {
    One_Pattern(f, {10, 25, 50}, {0, 50, 100});
    Spectrel_Params& st = f.s.st;
    st.nb_patterns = st.nb_plotted = 2;
    Set_Slot(f.s, 2, {20, 30, 40}, {10, 20, 30});
    st.trace_pattern[1] = true;
    st.peaks_shown = true, st.peaks_from_search = peaks;
    if (peaks) st.peak_list = {{20, 10, 1}, {30, 20, 2}, {40, 30, 3}};
    f.s.plot.mouse.select_point_X = {20, 30, 40};
    f.s.plot.mouse.select_point_Y = {10, 20, 30};
    st.nb_peaks = 3;
    // The fitter's table, written peak by peak.
    f.Fake("fitter_put_peak");
    dessin(f.s);
}

int Calls_Of(const Fixture& f, const std::string& call) { return int(std::count(f.calls.begin(), f.calls.end(), call)); }

TEST(Mouse, AddedPeaksMergedSortedWithTheMeanBackground) {
    Fixture f("mouse_add");
    With_List(f, true);
    Command(f, 417);
    Play(f);
    EXPECT_EQ(f.s.plot.mouse_procedure, "add_peaks_proc");
    Press(f, Mouse_Button::Left, Portion_X(f.s, 35.2), Portion_Y(f.s, 60));
    Press(f, Mouse_Button::Left, Portion_X(f.s, 12.7), Portion_Y(f.s, 70));
    Press(f, Mouse_Button::Right, 0.5, 0.5);
    Play(f);
    const auto& peaks = f.s.st.peak_list;
    ASSERT_EQ(peaks.size(), 5u);
    const float at[5] = {12.7f, 20, 30, 35.2f, 40};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(peaks[std::size_t(i)].position, at[i], 1e-3) << i;
    EXPECT_NEAR(peaks[0].background, 2, 1e-6);  // (1 + 2 + 3) / 3
    EXPECT_NEAR(peaks[3].background, 2, 1e-6);
    EXPECT_NEAR(peaks[0].intensity, 70, 1e-3);
    ASSERT_EQ(f.s.st.X[1].size(), 5u);  // the list pattern, sorted too
    EXPECT_TRUE(std::is_sorted(f.s.st.X[1].begin(), f.s.st.X[1].end()));
    EXPECT_NE(f.kit.Pane_Text(f.s.plot.mouse.peaks_window).find("    4      35.20000      60.00000       2.00000"),
              std::string::npos);
    EXPECT_EQ(f.s.plot.mouse_procedure, "mouse_zoom");
    // Each new peak went to the fitter's table after the three there.
    EXPECT_EQ(Calls_Of(f, "fitter_put_peak(3 35.2 60)"), 1);
    EXPECT_EQ(Calls_Of(f, "fitter_put_peak(4 12.7 70)"), 1);
    EXPECT_EQ(f.s.st.nb_peaks, 5);
}

bool Box_Says(const Fixture& f, const std::string& text) {
    for (const std::string& b : f.Boxes())
        if (b.find(text) != std::string::npos) return true;
    return false;
}

TEST(Mouse, AddRefusalsAreSaid) {
    // Beyond the largest pattern: said, the list left as it was.
    Fixture f("mouse_add_max");
    With_List(f, true);
    f.s.st.Max_Points = 4;
    Command(f, 417);
    Press(f, Mouse_Button::Left, Portion_X(f.s, 35.2), Portion_Y(f.s, 60));
    Press(f, Mouse_Button::Left, Portion_X(f.s, 12.7), Portion_Y(f.s, 70));
    Press(f, Mouse_Button::Right, 0.5, 0.5);
    Play(f);
    EXPECT_EQ(f.s.st.peak_list.size(), 3u);
    EXPECT_EQ(f.s.st.X[1].size(), 3u);
    EXPECT_TRUE(Box_Says(f, "Max_Points = 4, the points are not added"));
    // No background level to give new peaks of an empty list.
    Fixture e("mouse_add_empty");
    With_List(e, true);
    e.s.st.peak_list.clear();
    Command(e, 417);
    Press(e, Mouse_Button::Left, Portion_X(e.s, 35.2), Portion_Y(e.s, 60));
    Press(e, Mouse_Button::Right, 0.5, 0.5);
    Play(e);
    EXPECT_TRUE(e.s.st.peak_list.empty());
    EXPECT_TRUE(Box_Says(e, "the peak list is empty"));
}

TEST(Mouse, RemovedPointsMarkedThenCompacted) {
    Fixture f("mouse_remove");
    With_List(f, false);
    // Each script ends by closing the window, which offers to save the
    // selected points and drops their pattern on No: Yes, then the name
    // refused, keeps them, so only the tool's own counts show.
    const auto play = [&f] {
        f.kit.box_answers = {LTCX_UI::Answer::Yes};
        Play(f);
        f.kit.box_answers.clear();
    };
    Command(f, 418);
    play();
    EXPECT_EQ(f.s.plot.mouse_procedure, "remove_peaks_proc");
    Press(f, Mouse_Button::Left, Portion_X(f.s, 30), 0.5);
    play();
    EXPECT_EQ(f.s.st.X[1][1], -2.0e20f);
    EXPECT_EQ(f.s.plot.mouse.nb_edited_points, 1);
    Press(f, Mouse_Button::Left, Portion_X(f.s, 30), 0.5);  // already removed: nothing more
    Press(f, Mouse_Button::Right, 0.5, 0.5);
    play();
    EXPECT_EQ(f.s.st.X[1], (std::vector<float>{20, 40}));
    EXPECT_EQ(f.s.plot.mouse.select_point_X, (std::vector<float>{20, 40}));
    EXPECT_EQ(f.s.plot.mouse.select_point_Y, (std::vector<float>{10, 30}));
    // The fitter's table holds the two left, from its first peak.
    EXPECT_EQ(Calls_Of(f, "fitter_put_peak(0 20 10)"), 1);
    EXPECT_EQ(Calls_Of(f, "fitter_put_peak(1 40 30)"), 1);
    EXPECT_EQ(f.s.st.nb_peaks, 2);
    // All removed: the list pattern goes and the four items are greyed.
    Command(f, 418);
    Press(f, Mouse_Button::Left, Portion_X(f.s, 20), 0.5);
    Press(f, Mouse_Button::Left, Portion_X(f.s, 40), 0.5);
    Press(f, Mouse_Button::Right, 0.5, 0.5);
    play();
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    EXPECT_TRUE(f.s.plot.mouse.select_point_X.empty());
    EXPECT_FALSE(f.kit.Menu_Enabled(417));
}

// The peak list feeds the fitter: a peak removed by mouse leaves the
// fitting job, one added joins it, and the fit from the list refines the
// added peak's intensity to the area it was made with.
TEST(Mouse, PeakListEditsReachTheFitFromTheList) {
    Fixture f("mouse_peak_fit");
    // Three pseudo-Voigt peaks of the widths the list's job starts with
    // (Caglioti U 0.2, V -0.1, W 0.2 and mixing 0.1) on a flat background.
    const double at[3] = {30, 45, 60}, area[3] = {300, 200, 250};
    std::vector<float> x, y;
    for (int i = 0; i <= 3000; ++i) {
        const double t = 20.0 + 0.02 * i;
        double v = 50.0;
        for (int k = 0; k < 3; ++k) {
            const double tn = std::tan(at[k] * std::numbers::pi / 360.0);
            const double h = std::sqrt(0.2 * tn * tn - 0.1 * tn + 0.2), d = (t - at[k]) / h;
            const double g = 2.0 * std::sqrt(std::log(2.0) / std::numbers::pi) / h * std::exp(-4.0 * std::log(2.0) * d * d);
            const double l = 2.0 / (std::numbers::pi * h) / (1.0 + 4.0 * d * d);
            v += area[k] * (0.1 * l + 0.9 * g);
        }
        x.push_back(float(t)), y.push_back(float(v));
    }
    One_Pattern(f, x, y);
    Spectrel_Params& st = f.s.st;
    st.data_file.resize(1);
    st.data_file[0].file_name = "three.xy";
    st.pattern_file_names = {(f.dir / "three.xy").string()};
    st.working_directory = f.dir.string();
    st.cw_data = true;
    st.peaks_shown = st.peaks_from_search = true;
    automatic_search(f.s);
    dessin(f.s);
    const Search_Values& sv = Search_Of(f.s);
    ASSERT_EQ(sv.job.peaks.size(), 3u);
    const auto positions = [&sv] {
        std::vector<float> p;
        for (const auto& q : sv.job.peaks) p.push_back(q.position);
        return p;
    };
    // Out goes the peak at 45 ...
    Command(f, 418);
    Press(f, Mouse_Button::Left, Portion_X(f.s, sv.job.peaks[1].position), 0.5);
    Press(f, Mouse_Button::Right, 0.5, 0.5);
    Play(f);
    ASSERT_EQ(sv.job.peaks.size(), 2u);
    EXPECT_NEAR(positions()[0], 30, 0.02);
    EXPECT_NEAR(positions()[1], 60, 0.02);
    // ... and back it comes at its true place, at about its height.
    Command(f, 417);
    Press(f, Mouse_Button::Left, Portion_X(f.s, 45), Portion_Y(f.s, 500));
    Press(f, Mouse_Button::Right, 0.5, 0.5);
    Play(f);
    ASSERT_EQ(sv.job.peaks.size(), 3u);
    EXPECT_NEAR(sv.job.peaks[2].position, 45, 1e-4);
    EXPECT_NEAR(sv.job.peaks[2].intensity, 500, 0.5);
    EXPECT_EQ(sv.job.peaks[2].intensity_code, 1);
    EXPECT_EQ(sv.fit_nb_peaks, 3);
    // The fit from the list (no question: the instrument is known).
    f.s.fitter.irf.instrument_choice = 1;
    st.command_file_mode = true;
    f.kit.box_answers = {LTCX_UI::Answer::No};
    Call(f.s, "cwl_quenta_procedure");
    const Cw_Diffraction_Pv& m = f.s.fitter.cw;
    ASSERT_EQ(m.nb_peaks, 3);
    const std::size_t added = std::size_t(Cw_Globals + m.nb_bg + 4 * 2);
    EXPECT_NEAR(m.vs.pv[added], 45, 1e-4);
    EXPECT_NEAR(m.vs.pv[added + 1], 200, 2);
}

// Beyond the hundred peaks the model holds, the fit from the list is
// refused, never cut in silence.
TEST(Mouse, FitFromAListOfTooManyPeaksIsRefused) {
    Fixture f("mouse_peak_many");
    Search_Values& sv = Search_Of(f.s);
    Prepared_Cw_Job job;
    job.ready = true;
    for (int j = 0; j <= Cw_Max_Peaks; ++j) Put_Job_Peak(job, j, 20.0f + 0.5f * float(j), 100);
    sv.job = job;
    sv.fit_nb_peaks = int(job.peaks.size());
    f.s.st.peaks_shown = true;
    f.s.fitter.irf.instrument_choice = 1;
    f.s.fitter.cw.nb_peaks = 0;
    Call(f.s, "cwl_quenta_procedure");
    EXPECT_EQ(f.s.fitter.cw.nb_peaks, 0);
    bool said = false;
    for (const std::string& b : f.Boxes()) said = said || b.find("greater than 100") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST(Mouse, SingleCrystalPicks) {
    Fixture f("mouse_sx");
    One_Pattern(f, {10, 20, 20, 60}, {10, 20, 50, 60});
    f.s.st.single_crystal_prf = true;
    f.s.plot.plot_f2obs_f2calc = true;
    f.s.st.H_ref.assign(4, Reflection{});
    f.s.st.H_ref[1].hkl_label = "(  1  1  0)";
    dessin(f.s);
    // F2obs against F2calc: X and Y tested.
    EXPECT_EQ(Pick_Points(f.s, Portion_X(f.s, 20), Portion_Y(f.s, 20)), 1);
    ASSERT_EQ(f.s.plot.mouse.pick_menu.size(), 1u);
    EXPECT_EQ(f.s.plot.mouse.pick_menu[0].substr(0, 47), "      2      20.0000      20.0000   (  1  1  0)");
    EXPECT_EQ(f.s.st.data_file[1].file_name, "selected_(hkl)");
    // The other single-crystal plots test X only.
    f.s.plot.plot_f2obs_f2calc = false;
    EXPECT_EQ(Pick_Points(f.s, Portion_X(f.s, 20), Portion_Y(f.s, 20)), 2);
    EXPECT_EQ(Pick_Points(f.s, Portion_X(f.s, 40), Portion_Y(f.s, 20)), 0);
}

TEST(Mouse, FileInformationAndFileNames) {
    Fixture f("mouse_infos");
    One_Pattern(f, {10, 20, 30}, {1, 2, 3});
    f.s.st.data_file.resize(1);
    f.s.st.data_file[0].file_name = "/data/a_long_file_name_20.dat";
    f.s.st.X_space = 3;
    display_file_infos(f.s);
    const std::string text = f.kit.Pane_Text(f.s.plot.mouse.file_infos_window);
    // The name cut at 12, four ranges and the intensity sum of plain data.
    EXPECT_NE(text.find("   1  a_long_file_"), std::string::npos) << text;
    EXPECT_NE(text.find("30.00000          6.00000"), std::string::npos) << text;
    EXPECT_EQ(f.s.plot.mouse.file_infos_title, "Constant wavelength data: plot in d(A) space");
    f.s.st.file_names_window = true;
    write_filenames_in_a_window(f.s);
    EXPECT_NE(f.kit.Pane_Text(f.s.plot.mouse.file_names_window).find("     1. /data/a_long_file_name_20.dat"),
              std::string::npos);
    f.s.st.file_names_window = false;
    write_filenames_in_a_window(f.s);
    EXPECT_EQ(f.s.plot.mouse.file_names_window, LTCX_UI::No_Window);
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

TEST(Mouse, MarkedLinesOfATextWindowGoToTheClipboard) {
    Fixture f("mouse_drag");
    One_Pattern(f, {10, 20, 30}, {1, 2, 3});
    f.s.st.file_names_window = true;
    f.s.st.nb_patterns = 2;
    f.s.st.data_file.resize(2);
    f.s.st.data_file[0].file_name = "a.dat", f.s.st.data_file[1].file_name = "b.dat";
    write_filenames_in_a_window(f.s);
    const LTCX_UI::Window_Id w = f.s.plot.mouse.file_names_window;
    // The first file's line red, the rest black.
    const std::vector<LTCX_UI::Colour> colours = f.kit.Line_Colours(w);
    ASSERT_EQ(colours.size(), 5u);
    EXPECT_EQ(colours[3], (LTCX_UI::Colour{255, 0, 0}));
    EXPECT_EQ(colours[4], (LTCX_UI::Colour{0, 0, 0}));
    f.s.st.nb_patterns = 1;
    f.kit.Mark_Lines(w, 4, 5);
    Message marked = Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, 0.1, 0.1);
    marked.window = w, marked.text_marked = true;
    f.kit.messages.push_back(marked);
    Play(f);
    EXPECT_EQ(f.kit.clipboard, "     1. a.dat\n     2. b.dat");
    EXPECT_EQ(f.kit.Calls_Named("Clear_Marked_Lines").size(), 1u);
}

TEST(Mouse, ReflectionLinesOfPowderCifAndXndProfiles) {
    Fixture f("mouse_cif");
    Profile(f, {12, 15, 18});
    f.s.st.H_ref[1].r[0] = 12.5f, f.s.st.H_ref[1].r[1] = 11.25f, f.s.st.H_ref[1].r[2] = 180;
    f.s.st.prf_file_loaded = false;
    f.s.st.profile_kind[5] = true;  // a powder CIF profile
    const double tick_y = Portion_Y(f.s, 50);
    ASSERT_EQ(affichage_hkl(f.s, "click", Portion_X(f.s, 15), tick_y), 1);
    // The label's 32 places, then F2obs, F2calc and the phase of F.
    EXPECT_EQ(f.s.plot.mouse.pick_menu[0],
              "      2      15.0000   (  1  0  1)  2    " + std::string(32, ' ') + "  12.50000  11.25000 180.00000");
    // The window's head names the three columns.
    const std::vector<std::string> opened = f.kit.Calls_Named("Open_Child_Window");
    ASSERT_FALSE(opened.empty());
    EXPECT_NE(opened.back().find("(h k l)       phase     F2_obs     F2_calc     F_phase"), std::string::npos)
        << opened.back();
    f.s.st.profile_kind[5] = false;
    f.s.st.xnd_prf_loaded = true;
    ASSERT_EQ(affichage_hkl(f.s, "click", Portion_X(f.s, 15), tick_y), 1);
    EXPECT_EQ(f.s.plot.mouse.pick_menu[0], "      2      15.0000   (  1  0  1)    2    1");
}

TEST(Mouse, PickListShownBelowAProfilesReflections) {
    Fixture f("mouse_popup");
    Profile(f, {12, 15, 15, 18});
    Press(f, Mouse_Button::Left, Portion_X(f.s, 15), Portion_Y(f.s, 50));
    Play(f);
    EXPECT_EQ(f.kit.popup_items, f.s.plot.mouse.pick_menu);
    ASSERT_EQ(f.kit.popup_items.size(), 2u);
    // 60 pixels below the click (the window stands at the screen's origin).
    const int x = int(Portion_X(f.s, 15) * 1600), y = int(Portion_Y(f.s, 50) * 1000);
    EXPECT_NEAR(f.kit.popup_at.width, x, 1);
    EXPECT_NEAR(f.kit.popup_at.height, y + 60, 1);
    // The right click takes the list away.
    Press(f, Mouse_Button::Right, 0.5, 0.5);
    Play(f);
    EXPECT_TRUE(f.kit.popup_items.empty());
}

TEST(Mouse, MicrostructureOrdersAndTheirBaseReflection) {
    Fixture f("mouse_mic");
    One_Pattern(f, {1, 2, 3, 4}, {10, 20, 30, 40});
    Spectrel_Params& st = f.s.st;
    st.H_ref.assign(4, Reflection{});
    for (int j = 0; j < 4; ++j) {
        st.H_ref[std::size_t(j)].h = j + 1;
        st.H_ref[std::size_t(j)].hkl_label = "(  " + std::to_string(j + 1) + "  0  0)";
    }
    st.mic_hkl = true;
    st.room_for_calc = true;
    f.s.st.plot_file_loaded = true;
    dessin(f.s);
    ASSERT_EQ(Pick_Points(f.s, Portion_X(f.s, 2), 0.5), 5);
    const std::vector<std::string>& m = f.s.plot.mouse.pick_menu;
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0], "      2       2.0000      20.0000     (  2  0  0)");
    EXPECT_EQ(m[1], "      4       4.0000      40.0000     (  4  0  0)      << n = 2");
    EXPECT_EQ(m[2], "      1       1.0000      10.0000     (  1  0  0)      << n = 1/2");
    EXPECT_EQ(m[3], "      3       3.0000      30.0000     (  3  0  0)      << n = 3/2");
    EXPECT_EQ(m[4], "      4       4.0000      40.0000     (  4  0  0)      << n = 4/2");
    // Each one copied to the pick pattern; an empty line closes the block.
    EXPECT_EQ(st.X[1], (std::vector<float>{2, 4, 1, 3, 4}));
    EXPECT_EQ(st.data_file[1].file_name, "selected_(hkl)");
    const std::string info = f.kit.Pane_Text(f.s.plot.mouse.info_window);
    EXPECT_EQ(info.substr(info.size() - 1), "\n");
    EXPECT_EQ(f.kit.popup_items.size(), 5u);
    EXPECT_EQ(f.kit.popup_at.width, int(std::floor(Portion_X(f.s, 2) * 1600)) + 10);
}

TEST(Mouse, PlotGroupTextPoints) {
    Fixture f("mouse_sgf");
    One_Pattern(f, {10, 20, 30}, {10, 20, 30});
    Spectrel_Params& st = f.s.st;
    st.pattern[0] = {255, 3, 2.0f, 1, 1};
    st.H_ref.assign(3, Reflection{});
    st.H_ref[1].hkl_label = "Tc = 120 K";
    Plot_Group_Of(f.s).labels_present = true, Plot_Group_Of(f.s).labels_pattern = 1;
    EXPECT_EQ(Pick_Points(f.s, Portion_X(f.s, 20), Portion_Y(f.s, 30)), 0);  // X and Y tested
    ASSERT_EQ(Pick_Points(f.s, Portion_X(f.s, 20), Portion_Y(f.s, 20)), 1);
    EXPECT_EQ(f.s.plot.mouse.pick_menu[0], "      2      20.0000   Tc = 120 K");
    EXPECT_EQ(st.data_file[1].file_name, "selected_point");
    EXPECT_EQ(st.X[1], std::vector<float>{20});
    // The source's marker in blue, the source being red.
    EXPECT_EQ(st.pattern[1].color, 255 * 65536);
    EXPECT_EQ(st.pattern[1].marker, 3);
}

// A plot-group file read from disk whose second pattern carries texts:
// its points are picked with their texts, the first pattern's are not.
TEST(Mouse, TextPointsOfAPlotGroupFileRead) {
    Fixture f("mouse_sgf_read");
    f.s.st.file_name = f.Write("labels.sgf",
                               "# PATTERN\n# NUMBER OF POINTS: 3\n# DATA: X Y\n10 50\n20 50\n30 50\n"
                               "# PATTERN\n# NUMBER OF POINTS: 3\n# DATA: X Y TEXT\n"
                               "10 10 first\n20 20 Tc = 120 K\n30 30 last one\n# END OF FILE\n");
    lecture_fichier_sgf(f.s, "SGF");
    ASSERT_TRUE(f.s.st.read_ok);
    ASSERT_EQ(f.s.st.nb_patterns, 2);
    EXPECT_EQ(Text_Points_Pattern(f.s), 2);
    f.kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1600, 1000});
    dessin(f.s);
    // Pattern 1's point at (20, 50) is not a text point.
    EXPECT_EQ(Pick_Points(f.s, Portion_X(f.s, 20), Portion_Y(f.s, 50)), 0);
    ASSERT_EQ(Pick_Points(f.s, Portion_X(f.s, 20), Portion_Y(f.s, 20)), 1);
    EXPECT_EQ(f.s.plot.mouse.pick_menu.at(0), "      2      20.0000   Tc = 120 K");
    const std::vector<std::string> windows = f.kit.Calls_Named("Open_Child_Window");
    ASSERT_FALSE(windows.empty());
    EXPECT_NE(windows.back().find("\" number    X_position     comment\""), std::string::npos) << windows.back();
    EXPECT_EQ(f.s.st.data_file.at(2).file_name, "selected_point");
    EXPECT_EQ(f.s.st.X.at(2), std::vector<float>{20});
    EXPECT_EQ(f.s.st.Y.at(2), std::vector<float>{20});
    // A plot-group file without texts, or the reset, leaves none to pick.
    f.s.st.file_name = f.Write("plain.sgf", "# PATTERN\n# NUMBER OF POINTS: 1\n# DATA: X Y\n10 10\n# END OF FILE\n");
    lecture_fichier_sgf(f.s, "SGF");
    ASSERT_TRUE(f.s.st.read_ok);
    EXPECT_EQ(Text_Points_Pattern(f.s), 0);
    f.s.st.file_name = (f.dir / "labels.sgf").string();
    lecture_fichier_sgf(f.s, "SGF");
    EXPECT_EQ(Text_Points_Pattern(f.s), 2);
    reinitialisation(f.s);
    EXPECT_EQ(Text_Points_Pattern(f.s), 0);
}

TEST(Mouse, SteppedReflectionDrawnWithItsTickRowAlone) {
    Fixture f("mouse_step_draw");
    Profile(f, {12, 15, 18});
    f.s.st.PRF_pattern[0].style = 1;  // the observed row as a line
    f.s.st.room_for_calc = true;
    auto lines = [&f] {
        int n = 0;
        for (const std::string& c : f.kit.Calls_Named("Plot_Data")) n += c.find("lines") != std::string::npos;
        return n;
    };
    f.kit.calls.clear();
    f.s.kit.Redraw_Window(LTCX_UI::Main_Window);
    const int whole = lines();
    ASSERT_GE(whole, 1);
    f.kit.calls.clear();
    affichage_reflexion_suivante(f.s);
    EXPECT_TRUE(f.s.plot.selected_reflection_drawing);
    // Over the plot: the ticks and the marker, not the observed line; the
    // marker is drawn at once.
    EXPECT_EQ(lines(), 0);
    EXPECT_EQ(f.s.plot.selected_reflection_curve, 5);
    int marks = 0;
    for (const std::string& c : f.kit.Calls_Named("Plot_Data")) marks += c.find("markers") != std::string::npos;
    EXPECT_GE(marks, 1);
    // A repaint draws the whole plot, the marker in it; a redraw ends the selection.
    f.kit.calls.clear();
    f.s.kit.Redraw_Window(LTCX_UI::Main_Window);
    EXPECT_EQ(lines(), whole);
    dessin(f.s);
    EXPECT_FALSE(f.s.plot.selected_reflection_drawing);
}

}  // namespace
}  // namespace Spectrel
