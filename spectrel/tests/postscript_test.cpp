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
