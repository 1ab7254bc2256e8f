// The plot window on the recording kit: levels, layer ranges, plane
// checks, contours of an analytic map, filled contours, the legend and a
// script through the window's commands.
#include <cmath>

#include "fixture.hpp"
#include "crystal/cell.hpp"
#include "symmetry/space_group_builder.hpp"
#include <random>
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "ui/plot_graphics.hpp"

namespace Jorren_Test {
namespace {

using namespace Jorren;

// A Gaussian about (0.5, 0.5) in every z layer of a 5 A cubic cell.
float Gauss(double x, double y) { return float(std::exp(-20.0 * ((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5)))); }

class PlotWindow : public Scratch {
  protected:
    void Load_Map(int n = 40, int nz = 4) {
        Fourier_Map& m = s.map;
        m.nx = n, m.ny = n, m.nz = nz;
        ASSERT_TRUE(Allocate_Map_Arrays(s));
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    m.rho[std::size_t(i + n * (j + n * k))] = Gauss(double(i) / n, double(j) / n) * float(k + 1);
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, m.cell));
        for (std::size_t a = 0; a < 3; ++a) {
            s.plot.limit_min[a] = 0.0f;
            s.plot.limit_max[a] = 1.0f;
        }
        s.plot.limit_step = {1.0f / float(n), 1.0f / float(n), 1.0f / float(nz)};
        Build_Plot_Map(s);
        m.map_loaded = true;
        m.title = "Two layers of a Gaussian";
        kit.Open_Main_Window({"Jorren Program", 0.7, true, Main_Menu(), 800, 600});
        s.plot.bitmap = kit.Create_Image({800, 600});
    }
};

TEST(PlotLevels, TwentyLevelsOnMinusOneToOneLeaveOutBothEnds) {
    LTCX_UI::Recording_Kit kit;
    Jorren_State s{kit};
    s.plot.n_levels = 20;
    Compute_Levels(s.plot, -1.0f, 1.0f);
    for (int k = 1; k <= 20; ++k) EXPECT_NEAR(s.plot.level_values[std::size_t(k - 1)], -1.0 + 2.0 * k / 21.0, 1e-6);
    EXPECT_NEAR(s.plot.level_values[0], -0.905, 5e-4);
    EXPECT_NEAR(s.plot.level_values[19], 0.905, 5e-4);
}

TEST(PlotLevels, AddLayerRangesSplitAtTheCellEdgeOrAreRefused) {
    struct Case {
        float a, b;
        int count;
        std::array<float, 2> from, to;
        const char* message;
    };
    const Case cases[] = {
        {0.8f, 1.3f, 2, {0.8f, 0.0f}, {1.0f, 0.3f}, ""},
        {-0.3f, 0.4f, 2, {0.0f, 0.7f}, {0.4f, 1.0f}, ""},
        {0.2f, 0.6f, 1, {0.2f, 0.0f}, {0.6f, 0.0f}, ""},
        {1.2f, 1.7f, 1, {0.2f, 0.0f}, {0.7f, 0.0f}, ""},  // both beyond 1 lose their integer parts
        {-0.6f, -0.2f, 1, {0.4f, 0.0f}, {0.8f, 0.0f}, ""},
        {-0.5f, 1.6f, 0, {}, {}, "Interval exceedes 2 units"},
        {-0.2f, 1.5f, 0, {}, {}, "Upper conditions exceedes the unit"},
    };
    for (const Case& c : cases) {
        Plot_State p;
        const std::string m = Layer_Ranges(p, c.a, c.b);
        EXPECT_EQ(m, c.message) << c.a << " " << c.b;
        if (!m.empty()) {
            EXPECT_FALSE(p.adding_layers);
            continue;
        }
        EXPECT_TRUE(p.adding_layers);
        ASSERT_EQ(p.layer_range_count, c.count) << c.a << " " << c.b;
        for (int r = 0; r < c.count; ++r) {
            EXPECT_NEAR(p.layer_from[std::size_t(r)], c.from[std::size_t(r)], 1e-6) << c.a << " " << c.b;
            EXPECT_NEAR(p.layer_to[std::size_t(r)], c.to[std::size_t(r)], 1e-6) << c.a << " " << c.b;
        }
    }
}

TEST_F(PlotWindow, PlanePointsCollinearOrNormalToZAreRefusedWithTheirMessages) {
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 6, 7}, {90, 100, 90}, s.map.cell));
    EXPECT_EQ(Plane_Points_Message(s, {{{0, 0, 0}, {0.5, 0.5, 0.5}, {1, 1, 1}}}), "The points aren't defining a plane");
    // A plane z = const of an orthorhombic cell is normal to Cartesian Z.
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 6, 7}, {90, 90, 90}, s.map.cell));
    EXPECT_EQ(Plane_Points_Message(s, {{{0, 0, 0.3}, {1, 0, 0.3}, {0, 1, 0.3}}}),
              "For these points you don't need define a plane");
    EXPECT_EQ(Plane_Points_Message(s, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}), "");
    // Frac_To_Cart and Cart_To_Frac undo each other.
    const auto c = Frac_To_Cart(s, {0.1, 0.7, -0.3});
    const auto f = Cart_To_Frac(s, c);
    EXPECT_NEAR(f[0], 0.1, 1e-5);
    EXPECT_NEAR(f[1], 0.7, 1e-5);
    EXPECT_NEAR(f[2], -0.3, 1e-5);
}

TEST_F(PlotWindow, ContourSegmentsLieOnTheirLevelsInTheirColours) {
    Load_Map();
    s.plot.mode = 1;
    s.plot.n_levels = 10;
    s.plot.layer_z = 1;
    Draw_Map(s);
    ASSERT_EQ(kit.contour_levels.size(), 10u);
    std::size_t ends = 0;
    for (std::size_t k = 0; k < 10; ++k) {
        const auto& level = kit.contour_levels[k];
        EXPECT_EQ(level.colour, Level_Colour(s.plot, int(k) + 1));
        EXPECT_NEAR(level.value, s.plot.level_values[k], 1e-6);
        for (const auto& seg : level.segments) {
            // Linear interpolation along a grid edge of step 1/40: the error
            // is below h^2/8 |f''| < 0.01 for this Gaussian.
            EXPECT_NEAR(Gauss(seg.x1, seg.y1), level.value, 0.01);
            EXPECT_NEAR(Gauss(seg.x2, seg.y2), level.value, 0.01);
            ends += 2;
        }
    }
    EXPECT_GT(ends, 100u);
    // The section is the map's layer, and the pointer reads it back.
    float v = 0;
    ASSERT_TRUE(Section_Value_At(s, 0.5f, 0.5f, v));
    EXPECT_NEAR(v, 1.0f, 1e-6);
    ASSERT_TRUE(Section_Value_At(s, 0.25f, 0.75f, v));
    EXPECT_NEAR(v, Gauss(0.25, 0.75), 1e-6);  // a grid node
    EXPECT_FALSE(Section_Value_At(s, 1.2f, 0.5f, v));
}

TEST_F(PlotWindow, FilledContoursColourEachPieceByTheBandOfItsNodes) {
    Load_Map(20, 2);
    s.plot.mode = 2;
    s.plot.n_levels = 5;
    Draw_Map(s);
    const auto& b = kit.polygons;
    ASSERT_FALSE(b.counts.empty());
    std::vector<double> levels(s.plot.level_values.begin(), s.plot.level_values.begin() + 5);
    std::size_t first = 0, checked = 0;
    for (std::size_t k = 0; k < b.counts.size(); ++k) {
        for (int v = 0; v < b.counts[k]; ++v) {
            const auto& q = b.points[first + std::size_t(v)];
            const double gi = q.x * 20, gj = q.y * 20;
            if (std::fabs(gi - std::round(gi)) > 1e-6 || std::fabs(gj - std::round(gj)) > 1e-6) continue;
            const float value = s.plot.section(std::size_t(std::lround(gi)), std::size_t(std::lround(gj)));
            const int band = LTCX_UI::Level_Band(value, levels);
            const LTCX_UI::Colour want =
                band == 0 ? LTCX_UI::Colour_From_RGB(s.plot.background_colour) : Level_Colour(s.plot, band);
            EXPECT_EQ(b.colours[k], want) << q.x << " " << q.y;
            ++checked;
        }
        first += std::size_t(b.counts[k]);
    }
    EXPECT_GT(checked, 400u);
}

TEST_F(PlotWindow, LegendLabelsInLevelOrder) {
    Load_Map(20, 2);
    s.plot.n_levels = 4;
    s.plot.legends_on = true;
    Draw_Map(s);
    std::vector<std::string> labels;
    for (const std::string& c : kit.Calls_Named("Text")) labels.push_back(c);
    ASSERT_GE(labels.size(), 5u);
    for (int k = 0; k < 4; ++k) {
        const std::string want(LTCX_Text::Trimmed(LTCX_Format::Fmt_F(s.plot.level_values[std::size_t(k)], 10, 3)));
        EXPECT_NE(labels[std::size_t(k)].find("\"" + want + "\""), std::string::npos) << labels[std::size_t(k)];
    }
    EXPECT_NE(labels[4].find("Two layers of a Gaussian"), std::string::npos);
}

TEST_F(PlotWindow, ScriptThroughTheCommandsLeavesWithTheMainWindowBack) {
    Load_Map(10, 4);
    kit.Destroy_Image(s.plot.bitmap);
    s.plot.bitmap = 0;
    kit.Set_Menu_Enabled(Cmd_Save, false);
    using M = LTCX_UI::Message;
    auto cmd = [](int id) { return M{LTCX_UI::Message_Type::Menu_Command, LTCX_UI::Main_Window, id}; };
    kit.messages = {cmd(Cmd_Layer_Down), cmd(Cmd_Layer_Up),        cmd(Cmd_Layer_Up),   cmd(Cmd_Perspective),
                    cmd(Cmd_Perspective), cmd(Cmd_Perspective),   cmd(Cmd_Contour_2D), cmd(Cmd_Fill_Contour_2D),
                    cmd(Cmd_Legends),     cmd(Cmd_Add_Layers),    cmd(Cmd_Export_ASC), cmd(Cmd_Reset_Graphics),
                    cmd(Cmd_Exit_Plot)};
    kit.dialog_steps.push_back({{{1115, "0.8"}, {1173, "1.3"}}, {}, 1});
    kit.save_choices.push_back({true, (dir / "layer").string()});  // ".asc" added
    const std::size_t draws_before = kit.Calls_Named("Copy_Image").size();
    Plot_Fourier_Map(s);
    EXPECT_FALSE(kit.script_ran_out);
    // Two layers up from 1, three perspectives back to the first direction.
    EXPECT_EQ(s.plot.view_direction, 1);
    EXPECT_EQ(s.plot.layer_z, 1);  // Reset_Graphics
    EXPECT_EQ(s.plot.mode, 2);
    EXPECT_FALSE(s.plot.adding_layers);
    // Choosing Contour 2D while in it draws nothing: one drawing per other command.
    EXPECT_EQ(kit.Calls_Named("Copy_Image").size() - draws_before, 11u);
    EXPECT_EQ(kit.title, "Jorren Program");
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Top), 30101);
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Bottom), 0);
    EXPECT_FALSE(kit.Menu_Enabled(Cmd_Save));
    EXPECT_EQ(s.plot.bitmap, 0);
    // The text export holds the layer shown then: the sum of layers from the
    // add-layer dialog was replaced by the single layer before the export.
    s.map.map_file_name = (dir / "layer.asc").string();
    ASSERT_TRUE(fs::exists(dir / "layer.asc"));
    Jorren_State back{kit};
    back.map.map_file_name = s.map.map_file_name;
    ASSERT_TRUE(Read_Ascii_Map(back)) << ::testing::PrintToString(Errors());
    EXPECT_NE(kit.Calls_Named("Select_Save_File")[0].find("\"Graphics File\", \"Fourier Graphic File|*.asc|\", \"jorren.asc\""),
              std::string::npos);
    // The layer shown at the export: z layer 3 (two steps up from 1); the
    // reader keeps one cell of the closed 11 x 11 layer.
    ASSERT_EQ(back.map.nx, 10);
    ASSERT_EQ(back.map.ny, 10);
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(back.map.rho[std::size_t(i + 10 * j)], s.map.plot_map[std::size_t(i + 11 * (j + 11 * 2))], 1e-3)
                << i << " " << j;
}

}  // namespace
}  // namespace Jorren_Test

namespace Jorren_Test {
namespace {

using namespace Jorren;

TEST_F(PlotWindow, LevelsDialogReadsSigmaUnitsAsDensitiesAndCancelRestores) {
    Load_Map(20, 2);
    s.map.rho_sigma = 0.25f;
    s.plot.n_levels = 20;
    // Sigma Values, 2 to 3 sigma with 5 levels: densities 0.5 to 0.75.
    kit.dialog_steps.push_back({{{1088, "5"}, {1089, "2"}, {1090, "3"}}, {{1179, false}, {1180, true}}, 1});
    Levels_Dialog(s);
    EXPECT_TRUE(s.plot.user_levels);
    EXPECT_TRUE(s.plot.levels_in_sigma);
    EXPECT_EQ(s.plot.n_levels, 5);
    EXPECT_NEAR(s.plot.level_min, 0.5f, 1e-6);
    EXPECT_NEAR(s.plot.level_max, 0.75f, 1e-6);
    // Levels of the drawing: 0.5 + 0.25 k / 6.
    for (int k = 1; k <= 5; ++k) EXPECT_NEAR(s.plot.level_values[std::size_t(k - 1)], 0.5 + 0.25 * k / 6.0, 1e-6);
    // Opened again, the range shows in sigma units; Cancel keeps everything.
    kit.dialog_steps.push_back({{{1088, "9"}, {1089, "0"}}, {}, 2});
    Levels_Dialog(s);
    bool shown = false;
    for (const std::string& c : kit.Calls_Named("Dialog_Put_Real")) shown = shown || c == "Dialog_Put_Real(1089, \"     2.000\")";
    EXPECT_TRUE(shown);
    EXPECT_EQ(s.plot.n_levels, 5);
    EXPECT_NEAR(s.plot.level_min, 0.5f, 1e-6);
    // Density Values: read as they stand.
    kit.dialog_steps.push_back({{{1089, "-1"}, {1090, "1"}}, {{1179, true}, {1180, false}}, 1});
    Levels_Dialog(s);
    EXPECT_FALSE(s.plot.levels_in_sigma);
    EXPECT_NEAR(s.plot.level_min, -1.0f, 1e-6);
    EXPECT_NEAR(s.plot.level_max, 1.0f, 1e-6);
}

TEST_F(PlotWindow, LimitsDialogRebuildsTheMapAndAskAgainOnABadField) {
    Load_Map(10, 4);
    s.plot.layer_z = 3;
    kit.dialog_steps.push_back({{{1071, "x"}}, {}, 1});  // not a number: refused, the dialog waits again
    kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    kit.dialog_steps.push_back({{{1071, "0"}, {1072, "0"}, {1073, "0"}, {1074, "0.5"}, {1075, "0.5"}, {1076, "1"}}, {}, 1});
    Limits_Dialog(s);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(s.plot.layer_z, 1);
    EXPECT_EQ(kit.Calls_Named("Dialog_Load").size(), 1u);
    const auto boxes = kit.Calls_Named("Show_Message_Box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("X, Minimum: \"x\" is not a number"), std::string::npos) << boxes[0];
    EXPECT_NEAR(s.plot.limit_max[0], 0.5f, 1e-6);
    EXPECT_NEAR(s.plot.limit_step[0], 0.05f, 1e-6);
    // The plotted map now runs over half the cell along x and y: its last
    // node along x is the map's value at x = 0.5.
    EXPECT_NEAR(s.map.plot_map[10], s.map.rho[5], 1e-5);
}

}  // namespace
}  // namespace Jorren_Test

namespace Jorren_Test {
namespace {

TEST_F(PlotWindow, HardCopiesGoToPdfSvgAndPostScriptFilesByTheChosenNames) {
    Load_Map(10, 2);
    s.map.code_file = "mgo";
    kit.save_choices = {{true, (dir / "view").string()}, {true, (dir / "map.out").string()},
                        {true, (dir / "pic.x.y").string()}, {false, ""}};
    Jorren::Print_View(s);
    Jorren::Export_PS(s);
    Jorren::Export_WMF(s);
    Jorren::Export_PS(s);  // cancelled: nothing written
    for (const char* name : {"view.pdf", "map.ps", "pic.svg"}) {
        ASSERT_TRUE(fs::exists(dir / name)) << name;
        EXPECT_GT(fs::file_size(dir / name), 0u) << name;
    }
    const auto selectors = kit.Calls_Named("Select_Save_File");
    ASSERT_EQ(selectors.size(), 4u);
    EXPECT_NE(selectors[1].find("\"mgo.ps\""), std::string::npos) << selectors[1];
    EXPECT_NE(selectors[2].find("SVG in place of a Windows metafile"), std::string::npos);
    EXPECT_NE(selectors[3].find((dir / "map.ps").string()), std::string::npos);  // the last name kept
    // Each is a page of its kind.
    EXPECT_EQ(Read(dir / "view.pdf").rfind("%PDF-", 0), 0u);
    EXPECT_EQ(Read(dir / "map.ps").rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
    EXPECT_NE(Read(dir / "pic.svg").find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace Jorren_Test

namespace Jorren_Test {
namespace {

double Wave(const LTCX_Math::Vec3<double>& f) {
    const double t = 2.0 * M_PI;
    return std::cos(t * f[0]) + 0.5 * std::cos(t * f[1]) + 0.3 * std::cos(t * (f[2] + f[0]));
}

TEST_F(PlotWindow, PlaneThroughThreePointsOnAMonoclinicCellFollowsTheMap) {
    Fourier_Map& m = s.map;
    const int n = 48;
    m.nx = m.ny = m.nz = n;
    ASSERT_TRUE(Allocate_Map_Arrays(s));
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                m.rho[std::size_t(i + n * (j + n * k))] = float(Wave({double(i) / n, double(j) / n, double(k) / n}));
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 6, 7}, {90, 100, 90}, m.cell));
    const std::array<LTCX_Math::Vec3<double>, 3> points{{{0.1, 0.2, 0.3}, {0.6, 0.1, 0.4}, {0.2, 0.7, 0.8}}};
    std::string message;
    ASSERT_TRUE(Set_Plane(s, points, 3.0, message)) << message;
    EXPECT_TRUE(s.plot.plane_mode);
    EXPECT_EQ(s.plot.plane_points[0], "0.1000   0.2000   0.3000");
    // The three points lie in the plane at its offset, and the rotations undo each other.
    for (const auto& f : points) {
        const auto c = Frac_To_Cart(s, f);
        const auto r = Rotate_To_Plane_Frame(s.plot, c);
        EXPECT_NEAR(r[2], s.plot.plane_offset, 1e-4);
        const auto back = Rotate_From_Plane_Frame(s.plot, r);
        for (std::size_t a = 0; a < 3; ++a) EXPECT_NEAR(back[a], c[a], 1e-9);
    }
    EXPECT_NEAR(s.plot.plane_u_max - s.plot.plane_u_min, 6.0, 1e-5);
    Plane_Section(s);
    ASSERT_EQ(s.plot.section.rows(), 50u);
    // Trilinear interpolation on a 1/48 grid: error below h^2/8 |f''| < 0.01.
    double worst = 0;
    for (int j = 0; j < 50; j += 7)
        for (int i = 0; i < 50; i += 7) {
            const double u = s.plot.plane_u_min + i * (s.plot.plane_u_max - s.plot.plane_u_min) / 49.0;
            const double v = s.plot.plane_v_min + j * (s.plot.plane_v_max - s.plot.plane_v_min) / 49.0;
            const auto f = Cart_To_Frac(s, Rotate_From_Plane_Frame(s.plot, {u, v, s.plot.plane_offset}));
            worst = std::max(worst, std::fabs(s.plot.section(std::size_t(i), std::size_t(j)) - Wave(f)));
            float at = 0;
            ASSERT_TRUE(Section_Value_At(s, float(u), float(v), at));
            EXPECT_NEAR(at, s.plot.section(std::size_t(i), std::size_t(j)), 1e-4);
        }
    EXPECT_LT(worst, 0.01);
}

// Each graphics dialog's OK over a field that does not read: a box naming
// the field, the dialog waiting again (Cancel then changes nothing).
TEST_F(PlotWindow, GraphicsDialogsRefuseWhatDoesNotReadNamingTheField) {
    Load_Map(10, 4);
    struct Case {
        void (*dialog)(Jorren_State&);
        int field;
        const char* text;
        const char* said;
    };
    const Plot_State before = s.plot;
    for (const Case& c : {Case{Limits_Dialog, 1075, "0,5", "Y, Maximum: \"0,5\" is not a number"},
                          Case{Limits_Dialog, 1073, "6.2 5", "Z, Minimum: \"6.2 5\" is not a number"},
                          Case{Levels_Dialog, 1089, "0,5", "Minimum: \"0,5\" is not a number"},
                          Case{Levels_Dialog, 1090, "", "Maximum: no number is given"},
                          Case{Add_Layers_Dialog, 1115, "0,5", "From: \"0,5\" is not a number"},
                          Case{Add_Layers_Dialog, 1173, "2.5", "To: 2.5 is not within -1 to 1.999"},
                          Case{Define_Plane_Dialog, 1059, "0,5", "Visualization radius: \"0,5\" is not a number"},
                          Case{Define_Plane_Dialog, 1096, "0.5 0,5 0", "Point 2: \"0,5\" is not a number"},
                          Case{Define_Plane_Dialog, 1097, "1 1", "Point 3: 2 numbers given, 3 wanted"}}) {
        kit.calls.clear();
        LTCX_UI::Dialog_Step typed{{{c.field, c.text}}, {}, 1};
        if (c.dialog == Define_Plane_Dialog)
            typed.type_text.insert(typed.type_text.begin(), {{1095, "0 0 0"}, {1096, "1 0 0"}, {1097, "0 0 1"}});
        kit.dialog_steps.push_back(typed);
        kit.box_answers.push_back(LTCX_UI::Answer::Ok);
        kit.dialog_steps.push_back({{}, {}, 2});
        c.dialog(s);
        EXPECT_FALSE(kit.script_ran_out) << c.text;
        const auto boxes = kit.Calls_Named("Show_Message_Box");
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        EXPECT_NE(boxes[0].find(c.said), std::string::npos) << boxes[0];
        EXPECT_EQ(kit.Calls_Named("Dialog_Load").size(), 1u) << c.text;
    }
    EXPECT_EQ(s.plot.limit_max, before.limit_max);
    EXPECT_EQ(s.plot.level_max, before.level_max);
    EXPECT_FALSE(s.plot.plane_mode);
}

TEST_F(PlotWindow, PlaneDialogRefusesCollinearPointsAndLeavesTheView) {
    Load_Map(10, 2);
    kit.dialog_steps.push_back({{{1095, "0 0 0"}, {1096, "0.5 0.5 0.5"}, {1097, "1 1 1"}}, {}, 1});
    Define_Plane_Dialog(s);
    EXPECT_FALSE(s.plot.plane_mode);
    bool told = false;
    for (const std::string& c : kit.Calls_Named("Show_Message_Box"))
        told = told || c.find("The points aren't defining a plane") != std::string::npos;
    EXPECT_TRUE(told);
    // A good plane is drawn: the contours come from the 50 x 50 section.
    kit.dialog_steps.push_back({{{1095, "0 0 0"}, {1096, "1 0 0"}, {1097, "0 0 1"}}, {}, 1});
    Define_Plane_Dialog(s);
    EXPECT_TRUE(s.plot.plane_mode);
    EXPECT_EQ(s.plot.section.rows(), 50u);
    EXPECT_FALSE(kit.contour_levels.empty());
}

}  // namespace
}  // namespace Jorren_Test

namespace Jorren_Test {
namespace {

TEST_F(PlotWindow, ObliqueLayerIsResampledOnTheCartesianGridAndThePointerReadsIt) {
    Fourier_Map& m = s.map;
    const int n = 48;
    m.nx = m.ny = n;
    m.nz = 4;
    ASSERT_TRUE(Allocate_Map_Arrays(s));
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                m.rho[std::size_t(i + n * (j + n * k))] = float(Wave({double(i) / n, double(j) / n, double(k) / 4}));
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 6, 7}, {90, 90, 115}, m.cell));
    for (std::size_t a = 0; a < 3; ++a) s.plot.limit_min[a] = 0.0f, s.plot.limit_max[a] = 1.0f;
    s.plot.limit_step = {1.0f / n, 1.0f / n, 0.25f};
    Build_Plot_Map(s);
    ASSERT_TRUE(m.oblique[0]);  // gamma: the x-y section is oblique
    m.map_loaded = true;
    kit.Open_Main_Window({"Jorren Program", 0.7, true, Main_Menu(), 800, 600});
    s.plot.bitmap = kit.Create_Image({800, 600});
    s.plot.layer_z = 2;  // z = 0.25
    Draw_Map(s);
    ASSERT_TRUE(s.plot.oblique_view);
    ASSERT_EQ(s.plot.section.rows(), std::size_t(2 * (n + 1) - 1));
    double worst = 0;
    for (std::size_t j = 0; j < s.plot.section.cols(); j += 9)
        for (std::size_t i = 0; i < s.plot.section.rows(); i += 9) {
            const double x = s.plot.cart_x_min + double(i) * s.plot.cart_x_step;
            const double y = s.plot.cart_y_min + double(j) * s.plot.cart_y_step;
            const double z = Frac_To_Cart(s, {0, 0, 0.25})[2];
            const auto f = Cart_To_Frac(s, {x, y, z});
            worst = std::max(worst, std::fabs(s.plot.section(i, j) - Wave(f)));
        }
    EXPECT_LT(worst, 0.01);  // bilinear within the layer on a 1/48 grid
    // The contour lines end at the cell's edges: none runs outside the
    // parallelogram (under the mask they showed as rows of dots).
    ASSERT_EQ(s.plot.mode, 1);
    int ends = 0, outside = 0;
    const double layer_z = Frac_To_Cart(s, {0, 0, 0.25})[2];
    for (const auto& level : kit.contour_levels)
        for (const auto& seg : level.segments)
            for (const auto& [x, y] : {std::pair{seg.x1, seg.y1}, std::pair{seg.x2, seg.y2}}) {
                const auto f = Cart_To_Frac(s, {x, y, layer_z});
                outside += !(f[0] > -1e-4 && f[0] < 1 + 1e-4 && f[1] > -1e-4 && f[1] < 1 + 1e-4);
                ++ends;
            }
    EXPECT_GT(ends, 100);
    EXPECT_EQ(outside, 0);
    // The pointer over a Cartesian point inside the frame reports its
    // fractional coordinates and the density there.
    s.plot.pointer_on = true;
    const auto c = Frac_To_Cart(s, {0.3, 0.6, 0.25});
    const auto g = kit.State().Plot_To_Graphics({c[0], c[1]});
    Pointer_Move(s, g.x, g.y);
    const std::string status = kit.Calls_Named("Set_Status_Text").back();
    EXPECT_NE(status.find("X:  0.300 Y:  0.600 Z:  0.250"), std::string::npos) << status;
    const double density = std::stod(status.substr(status.find("Density:") + 8));
    EXPECT_NEAR(density, Wave({0.3, 0.6, 0.25}), 0.01);
}

}  // namespace
}  // namespace Jorren_Test

namespace Jorren_Test {
namespace {

TEST_F(PlotWindow, Contour3DViewTurnsWithTheMouseAndLeavingRestoresTheMenus) {
    Load_Map(10, 2);
    kit.Destroy_Image(s.plot.bitmap);
    s.plot.bitmap = 0;
    using LTCX_UI::Message;
    using LTCX_UI::Message_Type;
    auto cmd = [](int id) { return Message{Message_Type::Menu_Command, LTCX_UI::Main_Window, id}; };
    Message down{Message_Type::Mouse_Down, LTCX_UI::Main_Window, 0, LTCX_UI::Mouse_Button::Left, 0.5, 0.5};
    Message move{Message_Type::Mouse_Move, LTCX_UI::Main_Window, 0, LTCX_UI::Mouse_Button::Left, 0.6, 0.4};
    Message up{Message_Type::Mouse_Up, LTCX_UI::Main_Window, 0, LTCX_UI::Mouse_Button::Left, 0.6, 0.4};
    Message after{Message_Type::Mouse_Move, LTCX_UI::Main_Window, 0, LTCX_UI::Mouse_Button::None, 0.9, 0.9};
    kit.messages = {cmd(Cmd_Contour_3D), down, move, up, after, cmd(Cmd_Contour_2D), cmd(Cmd_Exit_Plot)};
    Plot_Fourier_Map(s);
    EXPECT_FALSE(kit.script_ran_out);
    // One move with the button held, right and down: a degree round, 0.75 lower.
    EXPECT_NEAR(s.plot.view_azimuth, -90.0f + 1.0f, 1e-4);
    EXPECT_NEAR(s.plot.view_elevation, 22.5f - 0.75f, 1e-4);
    EXPECT_EQ(s.plot.mode, 1);
    // The surface: one quadrilateral per cell of the 11 x 11 section, twice
    // (entering mode 3 and the turn).
    EXPECT_EQ(kit.polygons.counts.size(), 2u * 10u * 10u);
    // Mouse moves were switched on for mode 3 and off when it was left.
    const auto mouse = kit.Calls_Named("Report_Mouse");
    ASSERT_GE(mouse.size(), 2u);
    EXPECT_NE(mouse.front().find("move on"), std::string::npos) << mouse.front();
    EXPECT_NE(mouse.back().find("move off"), std::string::npos) << mouse.back();
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Top), 30101);
}

TEST_F(PlotWindow, Contour3DElevationStaysWithinNoughtAndFortyFiveDegrees) {
    Load_Map(6, 2);
    s.plot.mode = 3;
    s.plot.mouse_button = int(LTCX_UI::Mouse_Button::Left);
    s.plot.mouse_x = s.plot.mouse_y = 0.5f;
    double y = 0.5;
    for (int k = 0; k < 40; ++k) Rotate_3D_View(s, 0.5, y += 0.001);  // up, no move across
    EXPECT_FLOAT_EQ(s.plot.view_elevation, 45.0f);
    EXPECT_FLOAT_EQ(s.plot.view_azimuth, -130.0f);
    for (int k = 0; k < 70; ++k) Rotate_3D_View(s, 0.5 + 0.001 * (k + 1), y -= 0.001);
    EXPECT_FLOAT_EQ(s.plot.view_elevation, 0.0f);
    EXPECT_FLOAT_EQ(s.plot.view_azimuth, -60.0f);
    // Without the left button nothing turns.
    s.plot.mouse_button = 0;
    Rotate_3D_View(s, 0.9, 0.9);
    EXPECT_FLOAT_EQ(s.plot.view_azimuth, -60.0f);
}

}  // namespace
}  // namespace Jorren_Test

namespace Jorren_Test {
namespace {

TEST(PlotIso, DepthColourRunsFromTheBackToTheFront) {
    EXPECT_EQ(Depth_Colour(-2.0f, -2.0f, 3.0f), 95);
    EXPECT_EQ(Depth_Colour(3.0f, -2.0f, 3.0f), 83);
    EXPECT_EQ(Depth_Colour(0.5f, -2.0f, 3.0f), 89);
}

TEST_F(PlotWindow, IsosurfaceOfASphereLiesOnItAndTurnsWithTheMouse) {
    Fourier_Map& m = s.map;
    const int n = 32;
    Fill_Sphere_Map(s, n);
    if (HasFatalFailure()) return;
    for (std::size_t a = 0; a < 3; ++a) s.plot.limit_min[a] = 0.0f, s.plot.limit_max[a] = 1.0f;
    s.plot.limit_step = {1.0f / n, 1.0f / n, 1.0f / n};
    Build_Plot_Map(s);
    m.map_loaded = true;
    m.rho_mean = 0.1f;
    m.rho_sigma = 0.2f;
    s.plot.iso_sigma = 2.0f;  // 2 * 0.2 + 0.1 = 0.5
    kit.Open_Main_Window({"Jorren Program", 0.7, true, Main_Menu(), 800, 600});
    s.plot.bitmap = kit.Create_Image({800, 600});
    Start_IsoSurface(s);
    ASSERT_EQ(s.plot.mode, 4);
    ASSERT_GT(s.plot.mesh_count, 300);
    EXPECT_EQ(s.plot.mesh_count % 3, 0);  // triangles
    const double radius = std::sqrt(2.0 * std::log(2.0)), half_step = 0.5 * 10.0 / n;
    auto worst_distance = [&] {
        double worst = 0;
        for (int q = 0; q < s.plot.mesh_count; ++q) {
            double r2 = 0;
            for (std::size_t a = 0; a < 3; ++a) {
                // The scene is centred on the mesh's mean, the sphere's centre
                // at (5, 5, 5) A before.
                const double c = s.plot.mesh_cart[std::size_t(q) * 3 + a] + s.plot.iso_centre[a] - 5.0;
                r2 += c * c;
            }
            worst = std::max(worst, std::fabs(std::sqrt(r2) - radius));
        }
        return worst;
    };
    // Edge midpoints: within half a grid step of the surface.
    EXPECT_LE(worst_distance(), half_step + 1e-5);
    EXPECT_FALSE(kit.polygons.counts.empty());
    EXPECT_FALSE(kit.Menu_Enabled(Cmd_Layer_Up));
    // A drag with the left button turns the scene about Y: the mesh keeps its
    // distances from the centre, the view matrix turns with it.
    using LTCX_UI::Message;
    s.plot.mouse_button = int(LTCX_UI::Mouse_Button::Left);
    s.plot.mouse_x = 0.5f;
    s.plot.mouse_y = 0.5f;
    Iso_Pointer_Move(s, 0.6, 0.5);
    EXPECT_LE(worst_distance(), half_step + 1e-4);
    EXPECT_LT(s.plot.view_matrix[0][0], 1.0 - 1e-6);
    EXPECT_NEAR(s.plot.view_matrix[1][1], 1.0, 1e-12);
    // Back to contours: the disabled commands come back.
    Set_Mode(s, 1);
    EXPECT_TRUE(kit.Menu_Enabled(Cmd_Layer_Up));
}

}  // namespace
}  // namespace Jorren_Test

namespace Jorren_Test {
namespace {

TEST_F(PlotWindow, AMeshBeyondTheRoomOfThePointArrayIsSaidSo) {
    Fourier_Map& m = s.map;
    const int n = 64;
    m.nx = m.ny = m.nz = n;
    ASSERT_TRUE(Allocate_Map_Arrays(s));
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (float& v : m.rho) v = noise(random);
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, m.cell));
    m.rho_mean = 0.0f;
    m.rho_sigma = 1.0f;
    s.plot.iso_sigma = 0.0f;
    EXPECT_FALSE(Build_Iso_Mesh(s));
    EXPECT_LE(s.plot.mesh_count, 500000);
    EXPECT_EQ(Errors().size(), 1u);
}

}  // namespace
}  // namespace Jorren_Test

namespace Jorren_Test {
namespace {

TEST_F(PlotWindow, EnlListKeepsEveryEntryAndEveryBond) {
    Load_Map(10, 2);
    s.map.code_file = "mgo";
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", s.map.space_group);
    ASSERT_FALSE(s.map.space_group.SymOp.empty());
    s.map.atoms.Atom.resize(1);
    s.map.atoms.N_Atoms = 1;
    s.map.atoms.Atom[0].X = {0.1f, 0.2f, 0.3f};
    // No comment line, and an entry with twelve bonds.
    std::string text = "1 1 12 2 2 2 2 2 2 2 2 2 2 2 2\n1 1 1 1\n";
    Write(dir / "mgo.enl", text);
    ASSERT_TRUE(Read_Enl_List(s)) << ::testing::PrintToString(Errors());
    ASSERT_EQ(s.plot.enl.size(), 2u);
    EXPECT_EQ(s.plot.enl[0].bonded.size(), 12u);
    // Both entries at the same place: centred, they sit at the origin.
    for (float v : s.plot.enl_cart) EXPECT_NEAR(v, 0.0f, 1e-5);
    EXPECT_NEAR(s.plot.iso_centre[0], 0.5, 1e-5);  // 0.1 of a 5 A edge
    // A one-line file keeps the list; an unknown atom is named with its line.
    Write(dir / "mgo.enl", "1 1 0\n");
    EXPECT_FALSE(Read_Enl_List(s));
    EXPECT_EQ(s.plot.enl.size(), 2u);
    Write(dir / "mgo.enl", "! list\n7 1 0\n");
    EXPECT_FALSE(Read_Enl_List(s));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("mgo.enl, line 2"), std::string::npos) << Errors()[0];
}

}  // namespace
}  // namespace Jorren_Test
