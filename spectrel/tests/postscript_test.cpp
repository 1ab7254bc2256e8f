// The PostScript export: the frame on the page in both orientations, the
// colour and text records, font names, and the command-file export.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "spectrel/export/export.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

TEST(Postscript, FrameOnThePage) {
    struct Case {
        bool landscape;
        double width;
        bool y_labels;
        double left, bottom, right, top, height;
    };
    for (const Case& c : {Case{false, 0.7, true, 129, 456, 558, 732, 277}, Case{false, 0.7, false, 104, 456, 533, 732, 277},
                          Case{true, 0.7, true, 156, 92, 711, 520, 428}, Case{false, 0.5, true, 191, 456, 496, 732, 277}}) {
        const Ps_Frame f = Ps_Geometry(c.landscape, c.width, c.y_labels);
        EXPECT_EQ(f.left, c.left);
        EXPECT_EQ(f.bottom, c.bottom);
        EXPECT_EQ(f.right, c.right);
        EXPECT_EQ(f.top, c.top);
        EXPECT_EQ(f.height, c.height);
    }
}

TEST(Postscript, ColourTextAndFontRecords) {
    EXPECT_EQ(conversion_spxcouleur_pscouleur(255), " 1.00 0.00 0.00 ");
    EXPECT_EQ(conversion_spxcouleur_pscouleur(0), " 0.00 0.00 0.00 ");
    EXPECT_EQ(conversion_spxcouleur_pscouleur(16777215), " 1.00 1.00 1.00 ");
    EXPECT_EQ(conversion_spxcouleur_pscouleur(16777216 + 255), " 1.00 0.00 0.00 ");
    EXPECT_EQ(Ps_Text("2 (\xB0)"), "( 2\\040\\050\\353\\051)  show");
    EXPECT_EQ(Ps_Text("   "), "( )  show");
    EXPECT_EQ(Ps_Text(" (\xB0)  "), "( \\040\\050\\353\\051)  show");  // leading blanks are written
    EXPECT_EQ(Ps_Text("\xC5 \xE9\xE8\xE0"), "( \\301\\040\\302\\303\\304)  show");
    EXPECT_EQ(verif_ps_font("Times New Roman"), "Times");
    EXPECT_EQ(verif_ps_font("Arial-Bold"), "Arial-Bold");
    EXPECT_EQ(verif_ps_font("Calibri Light"), "Arial");
    EXPECT_EQ(trace_symbole_ps(2, 3.0f, 0, 200, 500),
              "   197.00   497.00 moveto\n   203.00   503.00 lineto\nstroke\n"
              "   197.00   503.00 moveto\n   203.00   497.00 lineto\nstroke\n");
    EXPECT_EQ(trace_symbole_ps(4, 3.0f, 1, 200, 500), "   200.00   500.00     3.00 0.00 360.00  arc stroke\n");
    EXPECT_EQ(trace_symbole_ps(9, 3.0f, 1, 200, 500), "");
}

TEST(Postscript, CommandExportBesideTheDataAndMenuExportAsked) {
    Fixture f("eps");
    Spectrel_Params& st = f.s.st;
    st.X = {{10, 20, 30}}, st.Y = {{1, 5, 2}};
    st.trace_pattern = {true};
    st.nb_patterns = 1;
    st.file_name = (f.dir / "run.dat").string();
    st.landscape = 0, st.write_Y_graduations = true, f.s.plot.frame_width_used = 0.7, f.s.plot.frame_height = 0.7;
    f.s.plot.x_origin = 10, f.s.plot.x_scale = 0.7 / 20, f.s.plot.y_origin = 0, f.s.plot.y_scale = 0.7 / 5;
    create_postscript_file(f.s, "CMD");
    std::ifstream in(f.dir / "run.EPS");
    std::ostringstream o;
    o << in.rdbuf();
    const std::string t = o.str();
    EXPECT_EQ(t.rfind("%!PS-Adobe-1.0\n%%Title: Plot file from Spectrel\n", 0), 0u);
    EXPECT_NE(t.find("%%BoundingBox: 0  0  612  792                  \n"), std::string::npos);
    EXPECT_NE(t.find("   129.00   456.00 moveto\n"), std::string::npos);
    EXPECT_NE(t.find("   558.00   732.00 lineto\n"), std::string::npos);
    EXPECT_EQ(t.substr(t.size() - 15), "showpage\n%%EOF\n");
    EXPECT_EQ(t.find('*'), std::string::npos);
    // The menu: an existing name is replaced only after Yes.
    const auto eps = f.dir / "mine.EPS";
    { std::ofstream(eps) << "old\n"; }
    f.kit.save_choices.push_back({true, (f.dir / "mine").string()});
    f.kit.box_answers.push_back(LTCX_UI::Answer::No);
    create_postscript_file(f.s, "");
    std::ifstream old(eps);
    std::string line;
    std::getline(old, line);
    EXPECT_EQ(line, "old");
}

// A frame of 400 x 200 points at (100, 100), so every place below is
// plain arithmetic on the window.
struct Ps_Frame_Case {
    Fixture f{"ps_frame"};
    Ps_Frame box{100, 500, 100, 300, 400, 200};
    Ps_Frame_Case() {
        Spectrel_Params& st = f.s.st;
        Plot_State& g = f.s.plot;
        st.Xmin = 0, g.x_range_plot = 40, st.Ymin = -2, g.y_range_plot = 4;
        g.x_first_grad = 0, g.x_grad_step = 10, g.nb_x_grad = 4, g.x_last_grad = 40;
        g.y_first_grad = -2, g.y_grad_step = 1, g.nb_y_grad = 4, g.y_last_grad = 2;
        g.nb_x_minor = 2, g.nb_y_minor = 1;
        st.frame_colour = {0, 0, 0}, st.text_colours[3] = {255, 0, 0}, st.text_colours[4] = {0, 0, 255};
    }
    std::string Text() {
        std::ostringstream o;
        trace_cadre_ps(f.s, box, o);
        return o.str();
    }
};

constexpr const char* Black = " 0.00 0.00 0.00  setrgbcolor\n";

TEST(PostscriptFrame, SidesTicksLabelsAndMinorTicks) {
    Ps_Frame_Case c;
    const std::string t = c.Text();
    const std::string head = std::string(Black) +
                             "2 setlinewidth\n"
                             "   100.00   100.00 moveto\n   100.00   300.00 lineto\n   500.00   300.00 lineto\n"
                             "   500.00   100.00 lineto\n   100.00   100.00 lineto\nclosepath\nstroke\n"
                             "/Times-Roman-Symbol findfont 12.50 scalefont setfont\nnewpath\n";
    ASSERT_EQ(t.rfind(head, 0), 0u) << t;
    // The first X graduation: both short ticks, its label centred by 5
    // points a character, the label font (12 x 0.75) before it only.
    const std::string x0 = head + Black +
                           "2 setlinewidth\n   100.00   100.00 moveto\n   100.00   108.00 lineto\n"
                           "   100.00   300.00 moveto\n   100.00   292.00 lineto\nstroke\n"
                           "    95.00    80.00 moveto\n 1.00 0.00 0.00  setrgbcolor\n"
                           "/Times findfont  9.00 scalefont setfont\n( 0)  show\n";
    EXPECT_EQ(t.rfind(x0, 0), 0u) << t;
    // The second: its label, then the minor tick halfway back to the first.
    EXPECT_NE(t.find("   190.00    80.00 moveto\n 1.00 0.00 0.00  setrgbcolor\n( 10)  show\n1 setlinewidth\n"
                     "   150.00   100.00 moveto\n   150.00   104.00 lineto\n"
                     "   150.00   300.00 moveto\n   150.00   296.00 lineto\nstroke\n"),
              std::string::npos)
        << t;
    // The X label font once, the Y label font once.
    EXPECT_EQ(t.find("/Times findfont", t.find("/Times findfont") + 1), t.rfind("/Times findfont"));
    // Y: -2 and -1 get ticks but no label; "0" sits 1.5 font sizes left of
    // the frame, "1" 10 + half a font size per character; the Y font
    // record comes before the first label written.
    EXPECT_EQ(t.find("( -"), std::string::npos);
    EXPECT_NE(t.find("    82.00   195.00 moveto\n 0.00 0.00 1.00  setrgbcolor\n/Times findfont  9.00 scalefont "
                     "setfont\n( 0)  show\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("    84.00   245.00 moveto\n 0.00 0.00 1.00  setrgbcolor\n( 1)  show\n"), std::string::npos);
    EXPECT_NE(t.find("   100.00   150.00 moveto\n   108.00   150.00 lineto\n   500.00   150.00 moveto\n"
                     "   492.00   150.00 lineto\n"),
              std::string::npos);
    EXPECT_EQ(t.find("\n   104.00"), std::string::npos);  // no Y minor ticks with one interval
    EXPECT_EQ(t.substr(t.size() - 7), "stroke\n");
    // Negative labels asked for: the font record moves to the first one.
    c.f.s.st.write_y_negative_graduations = true;
    const std::string n = c.Text();
    EXPECT_NE(n.find(" 0.00 0.00 1.00  setrgbcolor\n/Times findfont  9.00 scalefont setfont\n( -2)  show\n"),
              std::string::npos)
        << n;
    EXPECT_EQ(n.find("/Times findfont", n.find("( -2)")), std::string::npos);
}

TEST(PostscriptFrame, GridLabelsOffAndExtraMinorTicks) {
    Ps_Frame_Case c;
    Plot_State& g = c.f.s.plot;
    g.x_grid = true, c.f.s.st.write_X_graduations = false;
    // Graduations at 5, 15, 25, 35 in a window 0..40: placed by value.
    g.x_first_grad = 5, g.nb_x_grad = 3, g.x_last_grad = 35, g.x_grad_min_auto = false;
    g.nb_x_minor = 4, g.x_extra_minor_tics = true, g.frame_top_side = false;
    const std::string t = c.Text();
    EXPECT_NE(t.find("1 setlinewidth\n   150.00   100.00 moveto\n   150.00   300.00 lineto\nstroke\n"), std::string::npos)
        << t;
    EXPECT_EQ(t.find("   150.00   108.00"), std::string::npos);
    EXPECT_EQ(t.find("( 5)"), std::string::npos);
    // The X label font is not written; the Y labels still get theirs.
    EXPECT_EQ(t.find("/Times findfont"), t.rfind("/Times findfont"));
    EXPECT_LT(t.find("( 0)"), std::string::npos);
    EXPECT_GT(t.find("( 0)"), t.find("/Times findfont"));
    // Before 5: ticks at 125 and 100 (on the edge), 75 skipped; after 35:
    // 475 and 500, then 525 ends them. The top side is off: bottom only.
    const std::string extra = "1 setlinewidth\n   125.00   100.00 moveto\n   125.00   104.00 lineto\n"
                              "   100.00   100.00 moveto\n   100.00   104.00 lineto\nstroke\n"
                              "   475.00   100.00 moveto\n   475.00   104.00 lineto\n"
                              "   500.00   100.00 moveto\n   500.00   104.00 lineto\nstroke\n";
    EXPECT_NE(t.find(extra), std::string::npos) << t;
    EXPECT_EQ(t.find("    75.00"), std::string::npos);
    // One minor interval: neither minor nor extra minor ticks.
    g.nb_x_minor = 1;
    const std::string one = c.Text();
    EXPECT_EQ(one.find("   104.00 lineto"), std::string::npos);
}

TEST(PostscriptFrame, ExtraMinorTicksOfY) {
    Ps_Frame_Case c;
    Plot_State& g = c.f.s.plot;
    // Graduations at -1.5 .. 1.5 in -2..2: 25 points above the bottom
    // edge, 50 apart; two minor intervals.
    g.y_first_grad = -1.5, g.nb_y_grad = 3, g.y_last_grad = 1.5, g.y_grad_min_auto = false;
    g.nb_y_minor = 2, g.y_extra_minor_tics = true, g.frame_right_side = false;
    std::ostringstream o;
    draw_ps_extra_minor_tics(c.f.s, c.box, o, "y", 50);
    EXPECT_EQ(o.str(), "1 setlinewidth\n   100.00   100.00 moveto\n   104.00   100.00 lineto\nstroke\n"
                       "   100.00   300.00 moveto\n   104.00   300.00 lineto\n");
    std::ostringstream none;
    draw_ps_extra_minor_tics(c.f.s, c.box, none, "z", 50);
    EXPECT_EQ(none.str(), "");
}

TEST(PostscriptTexts, GreekLegendUpwardYLegendTitleAndFileList) {
    Fixture fx("ps_texts");
    Spectrel_Params& st = fx.s.st;
    const Ps_Frame f = Ps_Geometry(false, 0.7, true);  // (129, 456)-(558, 732), height 277
    st.axis_title[1] = "2 Theta (deg.)", st.axis_title[2] = "t.o.f. (microsec.)";
    st.axis_title[6] = "sinTheta / lambda (\xC5-1)";
    st.x_legend = "2 Theta (deg.)";
    st.y_legend = "Intensity (counts) x";  // 20 characters
    st.main_title = "Quartz";
    fx.s.plot.write_file_names = false;
    auto text = [&] {
        std::ostringstream o;
        ecrire_texte_ps(fx.s, f, o);
        return o.str();
    };
    std::string t = text();
    // 0.6 of the frame's width from its left edge, 40 points below it.
    EXPECT_NE(t.find("   386.40   416.00 moveto\n/Times-Roman-Symbol-BoldItalic findfont 15.00 scalefont setfont\n"
                     "( 2)  show\n/Symbol findfont 15.00 scalefont setfont\n( q)  show\n"
                     "/Times-Roman-Symbol findfont 15.00 scalefont setfont\n( \\040\\050\\353\\051)  show\n"),
              std::string::npos)
        << t;
    // Upwards from (left - 75, bottom + 0.9 height - 5 a character).
    EXPECT_NE(t.find("    54.00   605.30 moveto\n90 rotate\n( Intensity\\040\\050counts\\051\\040x)  show\n-90 rotate\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("   343.50   752.7"), std::string::npos) << t;
    EXPECT_NE(t.find("( Quartz)  \ndup stringwidth pop\n2 div\n0 exch sub\n0 rmoveto\nshow\n"), std::string::npos);
    EXPECT_EQ(t.find("Courier"), std::string::npos);  // no file list asked for
    // A beginning of a standard title is Greek too; one going on otherwise
    // is written as typed in its window font; without X labels the Y
    // legend comes 25 points left of the frame.
    st.x_legend = "t.o.f.", st.write_X_graduations = false;
    t = text();
    EXPECT_NE(t.find("( t.o.f.\\040\\050)  show\n/Symbol findfont 15.00 scalefont setfont\n( m)  show\n"), std::string::npos)
        << t;
    EXPECT_NE(t.find("   104.00   605.30 moveto\n90 rotate\n"), std::string::npos);
    st.x_legend = "2 Theta / deg";
    t = text();
    EXPECT_EQ(t.find("Symbol findfont 15.00"), std::string::npos) << t;
    EXPECT_NE(t.find("/Times findfont 10.50 scalefont setfont\n( 2\\040Theta\\040/\\040deg)  show\n"), std::string::npos);
    // The file list: each plotted pattern's title in its colour, 40, 50 ...
    // points below the top edge.
    st.x_legend = st.y_legend = st.main_title = "";
    fx.s.plot.write_file_names = true;
    st.nb_patterns = 3, st.plot_first = 1, st.plot_last = 3, st.plot_step = 1;
    st.trace_pattern = {true, false, true};
    st.set_pattern = {{255, 1, 1.0f, 1, 1}, {0, 1, 1.0f, 1, 1}, {65280, 1, 1.0f, 1, 1}};
    st.data_file.resize(3);
    st.data_file[0].title = "First scan", st.data_file[2].title = "Third scan";
    t = text();
    EXPECT_EQ(t, "/Courier findfont  7.50 scalefont setfont\n"
                 " 1.00 0.00 0.00  setrgbcolor\n   458.00   692.00 moveto\n( First\\040scan)  show\n"
                 " 0.00 1.00 0.00  setrgbcolor\n   458.00   682.00 moveto\n( Third\\040scan)  show\n");
}

TEST(PostscriptTexts, ReflectionLabels) {
    Fixture fx("ps_reflections");
    Spectrel_Params& st = fx.s.st;
    Plot_State& g = fx.s.plot;
    // 10 points a degree, 1 point a count, from (100, 100).
    const Ps_Frame f{100, 500, 100, 300, 400, 200, 10, 1};
    g.x_origin = 0, g.y_origin = 0, g.write_file_names = false;
    st.nb_patterns = 2, st.nb_plotted = 2, st.trace_pattern = {true, true};
    st.plot_first = 1, st.plot_last = 2, st.plot_step = 1;
    st.longueur_d_onde = {1.5406f, 1.5406f};
    st.X = {{10, 20, 30, 40}, {10, 20, 30, 40}, {25, 25.000005f, 30, 45}};
    st.Y = {{50, 80, 60, 40}, {55, 70, 65, 45}, {0, 0, 0, 0}};
    st.H_ref.resize(4);
    const char* hkl[] = {"(1 1 0)", "(0 1 1)", "(2 0 0)", "(2 1 0)"};
    for (int i = 0; i < 4; ++i) st.H_ref[std::size_t(i)].phase = 1, st.H_ref[std::size_t(i)].hkl_label = hkl[i];
    st.write_position_reflexion = {true}, st.write_d_reflexion = {true};
    auto text = [&] {
        std::ostringstream o;
        ecrire_texte_ps(fx.s, f, o);
        return o.str();
    };
    // Indices: two reflections 0.000005 apart share one label; heights
    // from the highest observed or calculated value about each; the one
    // at 45 lies beyond the right edge and writes nothing.
    g.write_hkl_text = true;
    std::string t = text();
    EXPECT_EQ(t, " 0.00 0.00 0.00  setrgbcolor\n/Times findfont  7.50 scalefont setfont\n"
                 "   350.00   180.00 moveto\n90 rotate\n"
                 "( \\0501\\0401\\0400\\051\\040\\0500\\0401\\0401\\051)  show\n-90 rotate\n"
                 "   400.00   180.00 moveto\n90 rotate\n( \\0502\\0400\\0400\\051)  show\n-90 rotate\n");
    // Positions with d = lambda / (2 sin(theta)): 2.9762 at 30 degrees.
    g.write_hkl_text = false, g.write_positions = true;
    t = text();
    EXPECT_NE(t.find("( \\040\\040\\040\\040\\04030.0000\\040[d\\040=\\0402.9762\\040A])  show\n"), std::string::npos) << t;
    // No wavelength: positions only.
    st.longueur_d_onde = {0.0f, 0.0f};
    t = text();
    EXPECT_NE(t.find("( \\040\\040\\040\\040\\04030.0000)  show\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("[d"), std::string::npos);
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

TEST(Hpgl, FrameMarkersAndLabels) {
    Testing::Fixture f("hpgl");
    Spectrel_Params& st = f.s.st;
    st.X = {{10, 20, 30}}, st.Y = {{1, 5, 2}};
    st.trace_pattern = {true};
    st.nb_patterns = 1;
    st.pattern = {{0, 4, 1.0f, 1, 1}};
    st.x_legend = "2Theta";
    f.s.plot.frame_width_used = f.s.plot.frame_height = 0.7;
    f.s.plot.x_origin = 10, f.s.plot.x_scale = 0.7 / 20, f.s.plot.y_origin = 0, f.s.plot.y_scale = 0.7 / 5;
    std::ostringstream o;
    Write_Hpgl(f.s, o);
    const std::string t = o.str();
    EXPECT_EQ(t.rfind(" IN; PS4;SP1;RO 0;\n PU 1500., 1200.\n PD 1500., 6500.\n PD10500., 6500.\n PD10500., 1200.\n"
                      " PD 1500., 1200.\n", 0), 0u) << t;
    EXPECT_NE(t.find(" CI  20.00;\n"), std::string::npos);
    EXPECT_NE(t.find(" LB 2Theta\x03;\n"), std::string::npos);
    EXPECT_EQ(t.find('*'), std::string::npos);
    EXPECT_EQ(trace_symbole_hp(6, 1.0f, 0, 100, 100), " PU   80.,   80.\n ER 40.00, 40.00\n");
    EXPECT_NEAR(Hp_Geometry(0.5).left, 2785.7, 0.05);
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

TEST(Bitmap, SizeOfTheMainWindowsShapeAndTheCommandName) {
    Testing::Fixture f("bmp");
    Spectrel_Params& st = f.s.st;
    st.screen_width = 1024, st.screen_height = 768, st.window_width = 0.8, st.window_height = 0.6;
    EXPECT_EQ(Bitmap_Size(st).width, 1365);
    EXPECT_EQ(Bitmap_Size(st).height, 768);
    st.X = {{10, 20}}, st.Y = {{1, 2}}, st.trace_pattern = {true}, st.nb_patterns = 1;
    st.file_name = (f.dir / "run.dat").string();
    f.kit.calls.clear();
    create_bmp_file(f.s, "CMD");
    const auto saves = f.kit.Calls_Named("Save_Image");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_NE(saves[0].find((f.dir / "run.BMP").string()), std::string::npos) << saves[0];
    EXPECT_TRUE(f.Boxes().empty());
}

}  // namespace
}  // namespace Spectrel
