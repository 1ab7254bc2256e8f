// Histograms, pie charts and polar markers as the kit draws them, and a
// child window's menu, on the recording kit and a vector page.
#include "ui/presentation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ui/page_kit.hpp"
#include "ui/recording_kit.hpp"

namespace LTCX_UI {
namespace {

// Area of a polygon (shoelace) and its centroid.
double Area(std::span<const Point> p, Point* centre = nullptr) {
    double a = 0, cx = 0, cy = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point u = p[i], v = p[(i + 1) % p.size()];
        const double c = u.x * v.y - v.x * u.y;
        a += c;
        cx += (u.x + v.x) * c;
        cy += (u.y + v.y) * c;
    }
    if (centre) *centre = {cx / (3 * a), cy / (3 * a)};
    return 0.5 * a;
}

TEST(Presentation, HistogramBarsShareTheirSlotsAndStandOnZeroInsideTheRange) {
    const std::vector<double> a{1, 2, 3, 4}, b{-1, 5};
    const Histogram_Set sets[] = {{a, {255, 0, 0}}, {b, {0, 0, 255}}};
    const std::vector<Bar> bars = Histogram_Bars(sets, 0, 8, -2, 4);
    ASSERT_EQ(bars.size(), 6u);
    // Four slots of 2: in each, two bars of 0.8 over the middle 1.6.
    EXPECT_DOUBLE_EQ(bars[0].x1, 0.2);
    EXPECT_DOUBLE_EQ(bars[0].x2, 1.0);
    EXPECT_DOUBLE_EQ(bars[4].x1, 1.0);  // set 2, value 1 beside set 1's
    EXPECT_DOUBLE_EQ(bars[3].x1, 6.2);
    for (const Bar& r : bars) EXPECT_DOUBLE_EQ(r.y1, 0);
    EXPECT_DOUBLE_EQ(bars[4].y2, -1);
    EXPECT_DOUBLE_EQ(bars[5].y2, 4);  // held inside the range
    // A range above zero puts the base at its bottom.
    EXPECT_DOUBLE_EQ(Histogram_Bars(sets, 0, 8, 1, 4)[0].y1, 1);
    EXPECT_TRUE(Histogram_Bars({}, 0, 1, 0, 1).empty());
}

TEST(Presentation, PieSectorsTakeTheirShareOfTheDiscAndTheExplodedOneMovesOut) {
    const std::vector<double> v{1, 2, 0, 1};
    Pie_Chart pie;
    pie.values = v;
    pie.colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    pie.exploded = {false, true};
    pie.explode = 0.2;
    pie.radius = 2;
    Polygon_Batch batch;
    std::vector<int> index;
    Pie_Polygons(pie, batch, &index);
    ASSERT_EQ(batch.counts.size(), 3u);  // the zero value has no sector
    EXPECT_EQ(index, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(batch.colours[2], (Colour{255, 0, 0}));  // colours taken in turn
    const double disc = std::numbers::pi * 4;
    std::size_t at = 0;
    const double share[] = {0.25, 0.5, 0.25};
    Point centres[3];
    for (std::size_t k = 0; k < 3; ++k) {
        std::span<const Point> p(batch.points.data() + at, std::size_t(batch.counts[k]));
        // Polygons under-fill a disc by at most 1 - sin(3°)/(3° in radians) = 0.05 %.
        EXPECT_NEAR(Area(p, &centres[k]) / disc, share[k], 2e-3) << k;
        at += p.size();
    }
    // The first quarter from 90 degrees: its centroid lies up and left.
    EXPECT_LT(centres[0].x, 0);
    EXPECT_GT(centres[0].y, 0);
    // The exploded half (from 180 to 360 degrees) starts at (0.4 down).
    const Point tip = batch.points[std::size_t(batch.counts[0])];
    EXPECT_NEAR(tip.x, 0, 1e-12);
    EXPECT_NEAR(tip.y, -0.4, 1e-12);
}

TEST(Presentation, RecordingKitWritesEachGraphThenItsPolygonsAndMarkers) {
    Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {}});
    kit.Set_Plot_Units(-1, 1, -1, 1);
    const std::vector<double> v{3, 1};
    Pie_Chart pie;
    pie.values = v;
    pie.exploded = {false, true};
    kit.Plot_Pie(pie);
    const std::vector<double> angle{0, 90, 180}, radius{0.5, 1, 0.25};
    kit.Plot_Polar({angle, radius, {0, 128, 0}});
    kit.Plot_Polar_Grid(1, 4, 12);
    const Histogram_Set sets[] = {{v, {255, 0, 0}}};
    kit.Plot_Histogram(sets);
    ASSERT_EQ(kit.Calls_Named("Plot_Pie").size(), 1u);
    EXPECT_EQ(kit.Calls_Named("Plot_Pie")[0], "Plot_Pie(2 values, start 90, exploded 2)");
    EXPECT_EQ(kit.Calls_Named("Plot_Polar")[0], "Plot_Polar(3 points, colour 32768, marker 3)");
    EXPECT_EQ(kit.Calls_Named("Plot_Polar_Grid")[0], "Plot_Polar_Grid(1, 4, 12)");
    EXPECT_EQ(kit.Calls_Named("Plot_Histogram")[0], "Plot_Histogram(1 sets, 2 values colour 255)");
    EXPECT_EQ(kit.Calls_Named("Plot_Polygons").size(), 2u);  // the pie and the bars
    EXPECT_EQ(kit.Calls_Named("Plot_Data").size(), 1u);      // the polar markers
    // Ring labels 0.25 to 1 and the twelve angles.
    EXPECT_EQ(kit.Calls_Named("Text").size(), 16u);
}

TEST(Presentation, VectorPageHoldsTheSectorsInTheirColours) {
    Page_Kit page({400, 400});
    page.Set_Plot_Area(0, 1, 0, 1);
    page.Set_Plot_Units(-1, 1, -1, 1);
    const std::vector<double> v{1, 1};
    Pie_Chart pie;
    pie.values = v;
    pie.colours = {{255, 0, 0}, {0, 0, 255}};
    page.Plot_Pie(pie);
    int red = 0, blue = 0;
    for (const Page_Item& it : page.Drawn_Page().items)
        if (it.kind == Page_Item::Kind::Polygon) {
            red += it.colour == Colour{255, 0, 0};
            blue += it.colour == Colour{0, 0, 255};
        }
    EXPECT_EQ(red, 1);
    EXPECT_EQ(blue, 1);
}

TEST(Presentation, ChildMenuBelongsToItsWindowAndGoesWithIt) {
    Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {}});
    const Window_Id w = kit.Open_Child_Window({"Generic", 1000, 600});
    kit.Set_Child_Menu(w, {Popup("File", {Command(40200, "Open ..."), Separator(), Command(40205, "Exit")})});
    ASSERT_NE(kit.Child_Menu(w), nullptr);
    EXPECT_EQ(kit.Child_Menu(w)->at(0).items.at(2).id, 40205);
    EXPECT_EQ(kit.Child_Menu(Main_Window), nullptr);
    kit.Close_Child_Window(w);
    EXPECT_EQ(kit.Child_Menu(w), nullptr);
}

TEST(Presentation, ChildMenuItemsAreDisabledWithTheirButtonsAndEnabledByANewMenu) {
    Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {}});
    const Window_Id w = kit.Open_Child_Window({"Model", 800, 600});
    const Menu menu = {Popup("Render", {Command(40050, "Wireframe"), Command(40051, "Hidden lines")})};
    kit.Set_Child_Menu(w, menu);
    Toolbar bar;
    bar.id = 1;
    Toolbar_Button b;
    b.id = 40050;
    bar.buttons.push_back(b);
    kit.Show_Child_Toolbar(w, bar);
    EXPECT_TRUE(kit.Child_Button_Enabled(w, 40051));
    kit.Set_Child_Button_Enabled(w, 40051, false);  // a menu item alone
    kit.Set_Child_Button_Enabled(w, 40050, false);  // an item with its button
    EXPECT_FALSE(kit.Child_Button_Enabled(w, 40051));
    EXPECT_FALSE(kit.Child_Button_Enabled(w, 40050));
    EXPECT_FALSE(kit.Child_Button_Enabled(w, 40099));
    kit.Set_Child_Button_Enabled(w, 40099, false);
    EXPECT_NE(ERR_UI_Mess.find("no button 40099"), std::string::npos);
    // The menu set again with a check mark: its own items enabled, the
    // button as it was.
    kit.Set_Child_Menu(w, {Popup("Render", {Command(40050, "Wireframe", true), Command(40051, "Hidden lines")})});
    EXPECT_TRUE(kit.Child_Button_Enabled(w, 40051));
    EXPECT_FALSE(kit.Child_Button_Enabled(w, 40050));
    EXPECT_TRUE(kit.Child_Menu(w)->at(0).items.at(0).checked);
}

}  // namespace
}  // namespace LTCX_UI
