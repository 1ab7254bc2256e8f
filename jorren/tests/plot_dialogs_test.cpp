// The colours and line-style dialogs of the levels, mode 4's level and
// box dialogs and the animated sweep through the layers.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fixture.hpp"
#include "crystal/cell.hpp"

namespace Jorren_Test {
namespace {

using namespace Jorren;

class PlotDialogs : public Scratch {
  protected:
    void Load_Layers(int n, int nz) {
        Fourier_Map& m = s.map;
        m.nx = m.ny = n, m.nz = nz;
        ASSERT_TRUE(Allocate_Map_Arrays(s));
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    m.rho[std::size_t(i + n * (j + n * k))] = float(std::sin(6.28 * i / n) * std::cos(6.28 * j / n) + k);
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, m.cell));
        Whole_Cell(n, n, nz);
        Open();
    }
    // The sphere map of the fixture, its level 0.5 shown.
    void Load_Sphere() {
        Fourier_Map& m = s.map;
        const int n = 32;
        Fill_Sphere_Map(s, n);
        if (HasFatalFailure()) return;
        Whole_Cell(n, n, n);
        m.rho_mean = 0.1f;
        m.rho_sigma = 0.2f;
        s.plot.iso_sigma = 2.0f;  // level 0.5
        Open();
        Start_IsoSurface(s);
        ASSERT_EQ(s.plot.mode, 4);
    }
    void Whole_Cell(int nx, int ny, int nz) {
        for (std::size_t a = 0; a < 3; ++a) s.plot.limit_min[a] = 0.0f, s.plot.limit_max[a] = 1.0f;
        s.plot.limit_step = {1.0f / float(nx), 1.0f / float(ny), 1.0f / float(nz)};
        Build_Plot_Map(s);
        s.map.map_loaded = true;
    }
    void Open() {
        kit.Open_Main_Window({"Jorren Program", 0.7, true, Main_Menu(), 800, 600});
        s.plot.bitmap = kit.Create_Image({800, 600});
    }
    // Largest distance of a mesh point from r about the scene's centre.
    double Off_Sphere(double r) const {
        double worst = 0;
        for (std::size_t q = 0; q + 2 < s.plot.mesh_cart.size(); q += 3)
            worst = std::max(worst, std::fabs(std::hypot(s.plot.mesh_cart[q], s.plot.mesh_cart[q + 1],
                                                         s.plot.mesh_cart[q + 2]) - r));
        return worst;
    }
    std::size_t Loads(int dialog) const {
        const std::string head = "Dialog_Load(" + std::to_string(dialog) + ",";
        return std::size_t(std::count_if(kit.calls.begin(), kit.calls.end(),
                                         [&](const std::string& c) { return c.rfind(head, 0) == 0; }));
    }
};

constexpr int Set_1 = 1218, Set_2 = 1219, User_Set = 1220, Swatch_1 = 1222;

TEST_F(PlotDialogs, ColourSetsAndTheUserSetFromTheSwatchesThroughTheLevelsDialog) {
    Load_Layers(10, 2);
    const LTCX_UI::Colour set2_first{68, 120, 57};
    // Levels: 7 levels typed, then "Colours": Set #2, OK; back in the levels
    // dialog the typed number is still there, OK.
    kit.dialog_steps.push_back({{{1088, "7"}}, {}, 1243});
    kit.dialog_steps.push_back({{}, {{Set_1, false}, {Set_2, true}}, 1});
    kit.dialog_steps.push_back({{}, {}, 1});
    Levels_Dialog(s);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(s.plot.n_levels, 7);
    EXPECT_EQ(s.plot.colour_set, 2);
    EXPECT_TRUE(s.settings.settings_changed);
    EXPECT_EQ(Level_Colour(s.plot, 1), set2_first);
    // The user set: a swatch while Set #2 is chosen opens nothing; with the
    // user set chosen swatch 5 takes the selector's colour.
    s.settings.settings_changed = false;
    kit.colour_choices.push_back({true, {10, 20, 30}});
    kit.dialog_steps.push_back({{}, {}, Swatch_1 + 2});
    kit.dialog_steps.push_back({{}, {{Set_2, false}, {User_Set, true}}, Swatch_1 + 4});
    kit.dialog_steps.push_back({{}, {}, 1});
    Colours_Dialog(s);
    EXPECT_EQ(kit.Calls_Named("Choose_Colour").size(), 1u);
    EXPECT_EQ(s.plot.colour_set, 3);
    EXPECT_TRUE(s.plot.user_colours_defined);
    EXPECT_TRUE(s.settings.settings_changed);
    EXPECT_EQ(Level_Colour(s.plot, 5), (LTCX_UI::Colour{10, 20, 30}));
    EXPECT_EQ(Level_Colour(s.plot, 1), (LTCX_UI::Colour{128, 255, 255}));  // untouched: Set #1's
    // The swatch shows its colour when the dialog comes back.
    EXPECT_NE(std::find(kit.calls.begin(), kit.calls.end(), "Dialog_Put_String(1226, \"#0A141E\")"), kit.calls.end());
    // Cancel leaves everything, even with another set clicked.
    kit.dialog_steps.push_back({{}, {{User_Set, false}, {Set_1, true}}, 2});
    Colours_Dialog(s);
    EXPECT_EQ(s.plot.colour_set, 3);
}

TEST_F(PlotDialogs, LevelStylesStoredByOkAndFinishNotByCancelOnlyInLineContours) {
    Load_Layers(10, 2);
    s.plot.mode = 1;
    s.plot.n_levels = 6;
    // Style: level 3 width 4 dashes (OK shows level 4), level 5 width 2
    // dot/dash, Finish; the levels dialog is then cancelled.
    kit.dialog_steps.push_back({{}, {}, 1244});
    kit.dialog_steps.push_back({{{1246, "3"}, {1245, "4"}}, {{1247, false}, {1249, true}}, 1});
    kit.dialog_steps.push_back({{{1246, "5"}, {1245, "2"}}, {{1247, false}, {1250, true}}, 1254});
    kit.dialog_steps.push_back({{}, {}, 2});
    Levels_Dialog(s);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_NE(std::find(kit.calls.begin(), kit.calls.end(), "Dialog_Put_Integer(1246, 4)"), kit.calls.end());
    EXPECT_EQ(s.plot.level_line_type[2], 3);
    EXPECT_EQ(s.plot.level_line_width[2], 4);
    EXPECT_EQ(s.plot.level_line_type[4], 4);
    EXPECT_EQ(s.plot.level_line_width[4], 2);
    EXPECT_EQ(s.plot.level_line_type[0], 0);
    EXPECT_TRUE(s.settings.settings_changed);
    // The contours carry them: dashes and dot/dash broken, the rest solid.
    ASSERT_EQ(kit.contour_levels.size(), 6u);
    EXPECT_EQ(kit.contour_levels[2].style.pattern, LTCX_UI::Line_Pattern::Dashed);
    EXPECT_EQ(kit.contour_levels[4].style.pattern, LTCX_UI::Line_Pattern::Dashed);
    EXPECT_EQ(kit.contour_levels[0].style.pattern, LTCX_UI::Line_Pattern::Solid);
    // Cancel in the style dialog keeps the level shown as it was.
    kit.dialog_steps.push_back({{}, {}, 1244});
    kit.dialog_steps.push_back({{{1246, "3"}, {1245, "1"}}, {}, 2});
    kit.dialog_steps.push_back({{}, {}, 2});
    Levels_Dialog(s);
    EXPECT_EQ(s.plot.level_line_width[2], 4);
    // Filled contours have no line styles: "Style" opens nothing.
    s.plot.mode = 2;
    const std::size_t before = Loads(117);
    kit.dialog_steps.push_back({{}, {}, 1244});
    kit.dialog_steps.push_back({{}, {}, 2});
    Levels_Dialog(s);
    EXPECT_EQ(Loads(117), before);
    EXPECT_FALSE(kit.script_ran_out);
}

TEST_F(PlotDialogs, IsosurfaceLevelInSigmaRebuildsTheSurfaceSeenAsTurned) {
    Load_Sphere();
    const double half_step = 0.5 * 10.0 / 32;
    EXPECT_LE(Off_Sphere(std::sqrt(2 * std::log(2.0))), half_step + 1e-3);
    Rotate_Y(s, 30);
    const auto turned = s.plot.view_matrix;
    // Less than 1e-4 away: nothing is rebuilt nor drawn.
    const int count = s.plot.mesh_count;
    const std::size_t draws = kit.Calls_Named("Copy_Image").size();
    kit.dialog_steps.push_back({{{1256, "2.00005"}}, {}, 1});
    Levels_Dialog(s);  // mode 4: the sigma level dialog
    EXPECT_EQ(Loads(120), 1u);
    EXPECT_EQ(kit.Calls_Named("Copy_Image").size(), draws);
    EXPECT_EQ(s.plot.mesh_count, count);
    // One sigma: level 0.3, the sphere r = sqrt(-2 ln 0.3), the view kept.
    kit.dialog_steps.push_back({{{1256, "1.0"}}, {}, 1});
    Levels_Dialog(s);
    EXPECT_FLOAT_EQ(s.plot.iso_sigma, 1.0f);
    EXPECT_GT(s.plot.mesh_count, count);
    EXPECT_LE(Off_Sphere(std::sqrt(-2 * std::log(0.3))), half_step + 1e-3);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(s.plot.view_matrix[i][j], turned[i][j], 1e-12);
    EXPECT_EQ(kit.Calls_Named("Copy_Image").size(), draws + 1);
    // Cancel changes nothing.
    kit.dialog_steps.push_back({{{1256, "3.0"}}, {}, 2});
    Levels_Dialog(s);
    EXPECT_FLOAT_EQ(s.plot.iso_sigma, 1.0f);
}

TEST_F(PlotDialogs, IsosurfaceBoxAboutACentralPointCutsTheMeshAndFramesIt) {
    Load_Sphere();
    const int whole = s.plot.mesh_count;
    // A 1 A box about the cell's middle: the sphere of radius 1.18 A is cut
    // to the whole grid cubes about what lies within 0.5 A of (5, 5, 5).
    kit.dialog_steps.push_back({{{1261, "0.5"}, {1262, "0.5"}, {1263, "0.5"}, {1260, "1.0"}}, {}, 1});
    Limits_Dialog(s);  // mode 4: the box dialog
    EXPECT_EQ(Loads(121), 1u);
    EXPECT_TRUE(s.plot.iso_limits_set);
    EXPECT_NEAR(s.plot.iso_box[0], 0.45f, 1e-6);
    EXPECT_NEAR(s.plot.iso_box[5], 0.55f, 1e-6);
    ASSERT_GT(s.plot.mesh_count, 0);
    EXPECT_LT(s.plot.mesh_count, whole);
    float x0 = 1e9f, x1 = -1e9f;
    for (std::size_t q = 0; q + 2 < s.plot.mesh_cart.size(); q += 3) {
        for (std::size_t a = 0; a < 3; ++a)
            EXPECT_LE(std::fabs(s.plot.mesh_cart[q + a] + s.plot.iso_centre[a] - 5.0), 0.5 + 2 * 10.0 / 32);
        x0 = std::min(x0, s.plot.mesh_cart[q]);
        x1 = std::max(x1, s.plot.mesh_cart[q]);
    }
    // The window is the mesh's exact extent.
    EXPECT_FLOAT_EQ(s.plot.cart_x_min, x0);
    EXPECT_FLOAT_EQ(s.plot.cart_x_max, x1);
    // Cancel changes nothing; leaving mode 4 forgets the box.
    const int cut = s.plot.mesh_count;
    kit.dialog_steps.push_back({{{1260, "9.0"}}, {}, 2});
    Limits_Dialog(s);
    EXPECT_EQ(s.plot.mesh_count, cut);
    Set_Mode(s, 1);
    EXPECT_FALSE(s.plot.iso_limits_set);
}

TEST_F(PlotDialogs, SimulationShowSweepsTheLayersOnItsTimerAndACommandEndsIt) {
    Load_Layers(8, 4);
    s.plot.legends_on = true;
    using LTCX_UI::Form_Message;
    using LTCX_UI::Form_Message_Kind;
    const Form_Message tick{Form_Message_Kind::Timer, 0, 40004};
    for (int t = 0; t < 4; ++t) kit.form_steps.push_back({{}, tick});
    const std::size_t draws = kit.Calls_Named("Copy_Image").size();
    EXPECT_TRUE(Plot_Command_Dispatch(s, Cmd_Simulation));
    EXPECT_FALSE(kit.script_ran_out);
    // Layers 1 to 5 of z, one a tick after the first; the last stays.
    EXPECT_EQ(kit.Calls_Named("Copy_Image").size() - draws, 5u);
    EXPECT_EQ(s.plot.layer_z, 5);
    EXPECT_FALSE(s.plot.legends_on);
    EXPECT_EQ(kit.Timer_Interval(40004), 0);  // stopped
    // A command during the sweep ends it and is carried out; leaving the
    // window from there leaves it.
    kit.form_steps.push_back({{}, tick});
    kit.form_steps.push_back({{}, Form_Message{Form_Message_Kind::Menu_Command, 0, Cmd_Layer_Down}});
    EXPECT_TRUE(Plot_Command_Dispatch(s, Cmd_Simulation));
    EXPECT_EQ(s.plot.layer_z, 1);  // layer 2 shown, then one down
    EXPECT_EQ(kit.Timer_Interval(40004), 0);
    kit.form_steps.push_back({{}, Form_Message{Form_Message_Kind::Menu_Command, 0, Cmd_Exit_Plot}});
    EXPECT_FALSE(Plot_Command_Dispatch(s, Cmd_Simulation));
    // A plane is swept from 1 A below to 1 A above itself in 21 frames, and
    // stays where it was.
    std::string message;
    ASSERT_TRUE(Set_Plane(s, {{{0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.7}}}, 3.0, message)) << message;
    const float offset = s.plot.plane_offset;
    for (int t = 0; t < 20; ++t) kit.form_steps.push_back({{}, tick});
    const std::size_t before = kit.Calls_Named("Copy_Image").size();
    EXPECT_TRUE(Plot_Command_Dispatch(s, Cmd_Simulation));
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(kit.Calls_Named("Copy_Image").size() - before, 22u);  // 21 frames and the plane again
    EXPECT_FLOAT_EQ(s.plot.plane_offset, offset);
}

TEST_F(PlotDialogs, HardCopiesAreVectorPagesDrawnAtThePageSizeOffTheScreen) {
    Load_Layers(10, 2);
    s.map.title = "Bumps";
    s.plot.legends_on = true;
    s.plot.n_levels = 4;
    const LTCX_UI::Image_Id screen = s.plot.bitmap;
    kit.save_choices = {{true, (dir / "view").string()}, {true, (dir / "pic").string()}};
    const std::size_t from = kit.calls.size();
    Print_View(s);
    Export_WMF(s);
    EXPECT_TRUE(Errors().empty());
    for (std::size_t i = from; i < kit.calls.size(); ++i) EXPECT_NE(kit.calls[i].rfind("Copy_Image(", 0), 0u);
    EXPECT_EQ(s.plot.bitmap, screen);
    EXPECT_EQ(s.plot.page_size.width, 0);
    EXPECT_EQ(s.map.nx, 10);  // the document is back
    // An A4 landscape page in points.
    const std::string pdf = Read(dir / "view.pdf"), svg = Read(dir / "pic.svg");
    EXPECT_NE(pdf.find("/MediaBox [0 0 842.00 595.00]"), std::string::npos);
    EXPECT_NE(svg.find("width=\"842.00pt\" height=\"595.00pt\""), std::string::npos);
    // Vectors: each level's lines in its colour (levels -0.4, 0.2, 0.8 and
    // 1.4 of the map's -1 to 2; layer 1 runs from -1 to 1, so the fourth has
    // none), the legend's texts.
    for (int k = 1; k <= 3; ++k) {
        const LTCX_UI::Colour c = Level_Colour(s.plot, k);
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", c.red, c.green, c.blue);
        EXPECT_NE(svg.find("<polyline points=\""), std::string::npos);
        EXPECT_NE(svg.find(std::string("stroke=\"") + rgb + "\""), std::string::npos) << rgb;
    }
    EXPECT_NE(svg.find(">Bumps</text>"), std::string::npos);
    EXPECT_NE(pdf.find("(Bumps) Tj"), std::string::npos);
    EXPECT_EQ(svg.find("<image"), std::string::npos);
    // The square cell takes 0.68 of the page's height: the section's frame
    // (the axes) spans 0.68 x 595 points from x = 0.45 x 842 - half of it.
    const double left = 0.45 * 842 - 0.5 * 0.68 * 595;
    char want[32];
    std::snprintf(want, sizeof want, "<polyline points=\"%.2f,", left);
    EXPECT_NE(svg.find(want), std::string::npos) << want;
}

}  // namespace
}  // namespace Jorren_Test
