// The toolbar, the mouse and the 3D region of the 2D-detector window, run
// by scripts of the recording kit on a simulated numor: zoom and its
// clamps, the read-out at the image corners, cross sections, map sections,
// the 3D view opened and closed, and the toolbar's marks and redraws.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "spectrel2006/detector/frame_plot.hpp"
#include "spectrel2006/detector/panel2d.hpp"
#include "spectrel2006/detector/tools2d.hpp"
#include "spectrel2006/tests/fixture.hpp"
#include "spectrel2006/tests/simulated_numor.hpp"
#include "ui/surface_model.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Message;
using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;

class Detector_Tools_Test : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Set_Default_Preferences(s->prefs);
        s->prefs.Contour_Type = 3;
        kit.Open_Main_Window({"Main", 0.5, true, {}});
        d = Simulated_Numor();
        d.Win_Main2D = kit.Open_Child_Window({"Graphics in 2D", 1000, 650});
        d.Win_Plot2D = kit.Split_Window(d.Win_Main2D, LTCX_UI::Split_Direction::Side_By_Side, 2)[1];
        Show_Status_Bar_2D(kit, d);
        Show_Toolbar_2D(kit, d);
        kit.Report_Mouse(true, true, true);
        d.Instrm_Name = "VR6";
        d.Det_NX = d.Det_NY = 32;
        d.Pixels_Per_Frame = 32 * 32;
        d.Plot2D_XMin = d.Plot2D_YMin = 1, d.Plot2D_XMax = d.Plot2D_YMax = 32;
        for (int i = 1; i <= 32; ++i) d.Image2D_X.push_back(float(i)), d.Image2D_Y.push_back(float(i));
        d.Current_Frame = 1;
        d.Frames_Available = 41;
        Plot_Contour_2D(kit, *s, d);
    }
    // A mouse message at a point in the image's plot units.
    Message At(Message_Type type, double x, double y, Mouse_Button b = Mouse_Button::None, int window = 0) {
        const LTCX_UI::Point g = kit.Plot_To_Graphics(x, y);
        Message m{type, window ? window : d.Win_Plot2D};
        m.button = b, m.x = g.x, m.y = g.y;
        return m;
    }
    Message Click(int window, Mouse_Button b) {
        Message m{Message_Type::Mouse_Down, window};
        m.button = b;
        return m;
    }
    Message Tool(int command) { return Message{Message_Type::Menu_Command, d.Win_Plot2D, command}; }
    // A left-button drag between two points of the image.
    void Drag(double x0, double y0, double x1, double y1) {
        kit.messages.push_back(At(Message_Type::Mouse_Down, x0, y0, Mouse_Button::Left));
        kit.messages.push_back(At(Message_Type::Mouse_Move, x1, y1));
        kit.messages.push_back(At(Message_Type::Mouse_Up, x1, y1, Mouse_Button::Left));
    }
    // The script through the window's handlers, as its loop hands them on.
    void Run() {
        while (!kit.messages.empty()) {
            const Message m = kit.Wait_Message();
            if (m.type == Message_Type::Menu_Command && m.window == d.Win_Plot2D)
                Toolbar_Command_2D(kit, *s, d, m.command);
            else if (m.type == Message_Type::Mouse_Down || m.type == Message_Type::Mouse_Up ||
                     m.type == Message_Type::Mouse_Move)
                Mouse_Event_2D(kit, *s, d, m);
        }
    }
    std::size_t Count(const std::string& text) const {
        return std::size_t(std::count_if(kit.calls.begin(), kit.calls.end(), [&](const std::string& c) {
            return c.find(text) != std::string::npos;
        }));
    }
    std::string Field(int k) { return kit.Child_Status_Text(d.Win_Plot2D, k); }
    bool Marked(int id) { return kit.Child_Button_Checked(d.Win_Plot2D, id); }
    void Expect_View(double x1, double x2, double y1, double y2, const std::string& what) {
        EXPECT_NEAR(d.View_Xmin, x1, 1e-5) << what;
        EXPECT_NEAR(d.View_Xmax, x2, 1e-5) << what;
        EXPECT_NEAR(d.View_Ymin, y1, 1e-5) << what;
        EXPECT_NEAR(d.View_Ymax, y2, 1e-5) << what;
    }
    // A move to a point of the image as zone 1 places it in the pane,
    // whatever the kit's units are now.
    Message Move_In_Image(double x, double y) {
        const Zone_2D& z = d.Zones_2D[0];
        Message m{Message_Type::Mouse_Move, d.Win_Plot2D};
        m.x = (z.area_x1 + (x - z.x1) / (z.x2 - z.x1) * (z.area_x2 - z.area_x1)) * s->plot.Window_Units_X;
        m.y = (z.area_y1 + (y - z.y1) / (z.y2 - z.y1) * (z.area_y2 - z.area_y1)) * s->plot.Window_Units_Y;
        return m;
    }
    float& Count_At(int frame, int pixel) {
        SXTAL_Numor& num = d.Numors2D[0];
        return num.Counts.v[std::size_t(frame - 1) * std::size_t(num.Counts.rows) + std::size_t(pixel)];
    }
    // A small map whose sections have grids h 0.1 i, k 1 + j, l up to -1.
    void Small_Map(int nh, int nk, int nl) {
        HKL_Map& m = d.Map;
        m = {};
        m.Map_NH = nh, m.Map_NK = nk, m.Map_NL = nl;
        m.Map_HKL.assign(std::size_t(nh * nk * nl), 1.0f);
        for (int i = 1; i <= nh; ++i) m.Map_QH.push_back(0.1f * float(i));
        for (int i = 1; i <= nk; ++i) m.Map_QK.push_back(1.0f + float(i));
        for (int i = 1; i <= nl; ++i) m.Map_QL.push_back(float(i - 1 - nl));
        d.Map_Mode = true;
    }
    // The view axis (1 H, 2 K, 3 L) and its slices as the frames.
    void View(int axis) {
        d.View_H = axis == 1, d.View_K = axis == 2, d.View_L = axis == 3;
        d.Frames_Available = axis == 1 ? d.Map.Map_NH : axis == 2 ? d.Map.Map_NK : d.Map.Map_NL;
        d.Current_Frame = 1;
    }

    Detector2D_State d;
};

TEST_F(Detector_Tools_Test, ZoomKeepsInsideTheViewAndTheImageAndRightClickShowsTheWholeFrame) {
    Expect_View(1, 32, 1, 32, "start");
    const double e = 1e-9;  // just inside the corners
    struct Case {
        double x0, y0, x1, y1;
        double zx1, zx2, zy1, zy2;
        const char* what;
    } cases[] = {
        {5, 5, 5, 5, 1, 32, 1, 32, "a click redraws the same view"},
        {5, 3, 5.019, 30, 1, 32, 1, 32, "0.02 across is no zoom whatever the height"},
        {10, 5, 20, 5, 1, 32, 1, 32, "a rectangle of no height is no zoom"},
        {32 - e, 32 - e, 1 + e, 1 + e, 1, 32, 1, 32, "corner to corner, backwards: the whole image"},
        {1 + e, 32 - e, 32 - e, 1 + e, 1, 32, 1, 32, "the other two corners"},
        {3, 20, 10, 4, 3, 10, 4, 20, "a rectangle inside"},
    };
    for (const Case& c : cases) {
        Plot_Frame_2D(kit, *s, d, 1, 32, 1, 32);
        const std::size_t drawn = Count("Create_Image(");
        Drag(c.x0, c.y0, c.x1, c.y1);
        Run();
        Expect_View(c.zx1, c.zx2, c.zy1, c.zy2, c.what);
        EXPECT_EQ(Count("Create_Image("), drawn + 1) << c.what;
        EXPECT_FALSE(d.Drag_Active_2D);
    }
    // The band was drawn exclusive-or, dashed yellow, and taken away.
    const std::vector<std::string> xor_calls = kit.Calls_Named("Set_Exclusive_Or");
    ASSERT_FALSE(xor_calls.empty());
    EXPECT_EQ(xor_calls.back(), "Set_Exclusive_Or(off)");
    EXPECT_GE(kit.Calls_Named("Rectangle").size(), 4u);
    // A zoom of a zoom, then released outside the view: no change, no
    // drawing; a press outside starts no drag.
    Drag(5, 6, 8, 9);
    Run();
    Expect_View(5, 8, 6, 9, "second zoom");
    const std::size_t drawn = Count("Create_Image(");
    Drag(6, 7, 20, 7.5);
    Run();
    Expect_View(5, 8, 6, 9, "released outside");
    kit.messages.push_back(At(Message_Type::Mouse_Down, 2, 2, Mouse_Button::Left));
    Run();
    EXPECT_FALSE(d.Drag_Active_2D);
    EXPECT_EQ(Count("Create_Image("), drawn);
    // The right button: the whole frame again.
    kit.messages.push_back(Click(d.Win_Plot2D, Mouse_Button::Right));
    Run();
    Expect_View(1, 32, 1, 32, "right click");
    EXPECT_EQ(s->plot.Plot_Limits.xmax, 32);
}

TEST_F(Detector_Tools_Test, MapZoomIsClampedToTheSectionGridAndRightClickShowsItWhole) {
    Small_Map(6, 5, 4);
    d.Current_Frame = 2;
    for (int view : {1, 2, 3}) {
        View(view);
        Plot_Contour_2D(kit, *s, d);
        const std::vector<float>& gx = view == 1 ? d.Map.Map_QK : d.Map.Map_QH;
        const std::vector<float>& gy = view == 3 ? d.Map.Map_QK : d.Map.Map_QL;
        Expect_View(gx.front(), gx.back(), gy.front(), gy.back(), "section " + std::to_string(view));
        const double e = 1e-9;
        Drag(gx.back() - e, gy.back() - e, gx.front() + e, gy.front() + e);
        Run();
        Expect_View(gx.front(), gx.back(), gy.front(), gy.back(), "map corners");
        Drag(gx.front() + 0.01, gy.front() + 0.5, gx.back() - 0.01, gy.front() + 1.5);
        Run();
        Expect_View(gx.front() + 0.01, gx.back() - 0.01, gy.front() + 0.5, gy.front() + 1.5, "map zoom");
        kit.messages.push_back(Click(d.Win_Plot2D, Mouse_Button::Right));
        Run();
        Expect_View(gx.front(), gx.back(), gy.front(), gy.back(), "map right click");
    }
}

TEST_F(Detector_Tools_Test, ReadOutAtTheImageCorners) {
    d.Current_Frame = 7;
    Plot_Contour_2D(kit, *s, d);
    const std::vector<float> image = d.Image2D;
    // Without the instrument's settings field 1 keeps its text.
    kit.Set_Child_Status_Text(d.Win_Plot2D, 1, "kept");
    kit.messages.push_back(At(Message_Type::Mouse_Move, 32 - 1e-9, 1 + 1e-9));
    Run();
    EXPECT_EQ(Field(1), "kept");
    EXPECT_EQ(Field(3), " X= 32");
    EXPECT_EQ(Field(4), " Y= 1");
    char want[40];
    std::snprintf(want, sizeof want, " Int= %.7g", double(image[31]));
    EXPECT_EQ(Field(2), want);
    // In a map section the hkl are the two plane values and the slice's.
    Small_Map(6, 5, 4);
    d.Instrm_Settings_Wanted = true;
    struct Case {
        int view;
        double x, y;  // a corner of the section
        float h, k, l;
    } cases[] = {{3, 0.1, 2, 0.1f, 2, -3},  {3, 0.6, 6, 0.6f, 6, -3}, {2, 0.6, -1, 0.6f, 3, -1},
                 {2, 0.1, -4, 0.1f, 3, -4}, {1, 2, -4, 0.2f, 2, -4},  {1, 6, -1, 0.2f, 6, -1}};
    for (const Case& c : cases) {
        View(c.view);
        d.Current_Frame = 2;
        Plot_Contour_2D(kit, *s, d);
        // just inside the corner
        const double mx = 0.5 * (d.View_Xmin + d.View_Xmax), my = 0.5 * (d.View_Ymin + d.View_Ymax);
        const double x = c.x < mx ? d.View_Xmin + 1e-9 : d.View_Xmax - 1e-9;
        const double y = c.y < my ? d.View_Ymin + 1e-9 : d.View_Ymax - 1e-9;
        kit.messages.push_back(At(Message_Type::Mouse_Move, x, y));
        Run();
        EXPECT_NEAR(d.HKL_Cursor_2D[0], c.h, 1e-5) << c.view << " " << c.x;
        EXPECT_NEAR(d.HKL_Cursor_2D[1], c.k, 1e-5) << c.view << " " << c.x;
        EXPECT_NEAR(d.HKL_Cursor_2D[2], c.l, 1e-5) << c.view << " " << c.x;
        EXPECT_EQ(Field(1).rfind(" Last (h,k,l)-real :", 0), 0u) << Field(1);
        EXPECT_EQ(Field(2), " Int= 1");
    }
    // Outside the view every field is a blank.
    kit.messages.push_back(At(Message_Type::Mouse_Move, 10, 0));
    Run();
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(Field(k), " ") << k;
}

TEST_F(Detector_Tools_Test, OmegaScanReadsOutFramesAndTheViewButtonsDoNothingThere) {
    kit.messages = {Tool(Cmd_Omega_Scan_2D)};
    Run();
    EXPECT_EQ(d.Display_Mode_2D, 1);
    EXPECT_TRUE(Marked(Cmd_Omega_Scan_2D));
    EXPECT_FALSE(Marked(Cmd_Contour_2D));
    EXPECT_EQ(d.Current_Frame, 1);
    EXPECT_EQ(d.View_Xmin, 1);
    EXPECT_EQ(d.View_Xmax, 41);
    kit.messages = {At(Message_Type::Mouse_Move, 6.6, 0.5 * (d.View_Ymin + d.View_Ymax))};
    Run();
    EXPECT_EQ(Field(1), " Numor= 4711");
    EXPECT_EQ(Field(2), " Frame= 7");
    // On the log scale a frame of 0.5 counts is below zero, still in view.
    d.Numors2D[0].Per_Frame_Values(3, 2) = 0.5f;
    kit.messages = {Tool(Cmd_Log_2D)};
    Run();
    EXPECT_LE(d.View_Ymin, std::log(0.5));
    EXPECT_GE(d.View_Ymax, std::log(41.0));
    kit.messages = {Tool(Cmd_Cross_Section_2D), Tool(Cmd_Plot_3D_2D)};
    Run();
    EXPECT_EQ(d.Extra_View_2D, 0);
    EXPECT_FALSE(Marked(Cmd_Cross_Section_2D));
    EXPECT_FALSE(Marked(Cmd_Plot_3D_2D));
}

TEST_F(Detector_Tools_Test, CrossSectionLineOpensItsWindowAndARightClickThereClosesIt) {
    kit.messages = {Tool(Cmd_Cross_Section_2D)};
    Run();
    EXPECT_EQ(d.Extra_View_2D, 1);
    EXPECT_EQ(d.Select_Mode_2D, 1);
    EXPECT_TRUE(Marked(Cmd_Cross_Section_2D));
    EXPECT_TRUE(Marked(Cmd_Line_2D));
    EXPECT_FALSE(Marked(Cmd_Rectangle_2D));
    EXPECT_EQ(d.Win_CrossSection, -1);  // no window until a line is drawn
    kit.calls.clear();
    Drag(2, 5, 30, 5);
    Run();
    ASSERT_GE(d.Win_CrossSection, 1);
    EXPECT_EQ(kit.Calls_Named("Open_Child_Window").back(),
              "Open_Child_Window(\"\", 220x280) -> " + std::to_string(d.Win_CrossSection));
    EXPECT_GE(kit.Calls_Named("Line").size(), 4u);  // the line drawn, moved and taken away
    // 50 points along row 5 from column 2 to 30, the values bilinear in it.
    EXPECT_FLOAT_EQ(d.Profile_Points_2D.front()[0], 2);
    EXPECT_FLOAT_EQ(d.Profile_Points_2D.back()[0], 30);
    for (std::size_t k = 0; k < 50; ++k) {
        const auto [x, y] = d.Profile_Points_2D[k];
        EXPECT_NEAR(y, 5, 1e-5);
        const int a = std::min(int(std::floor(x)), 31);
        const float t = x - float(a);
        const float p = d.Image2D[std::size_t(4 * 32 + a - 1)], q = d.Image2D[std::size_t(4 * 32 + a)];
        EXPECT_NEAR(d.Profile_Values_2D[k], p + t * (q - p), 1e-3) << k;
    }
    EXPECT_EQ(Count("\"Cross Section\""), 1u);
    // The image's zone is current again: a move reads out in its units.
    kit.messages = {Move_In_Image(12, 13)};
    Run();
    EXPECT_EQ(Field(3), " X= 12");
    // A line of no length gives no cross section.
    const auto points = d.Profile_Points_2D;
    Drag(9, 9, 9, 9);
    Run();
    EXPECT_EQ(d.Profile_Points_2D, points);
    // The right button in the cross-section window closes it; the next
    // line opens a new one; the button pressed again closes it too.
    const int first = d.Win_CrossSection;
    kit.messages = {Click(first, Mouse_Button::Right)};
    Run();
    EXPECT_EQ(d.Win_CrossSection, -1);
    Drag(3, 3, 20, 25);
    Run();
    EXPECT_GT(d.Win_CrossSection, first);
    kit.messages = {Tool(Cmd_Cross_Section_2D)};
    Run();
    EXPECT_EQ(d.Win_CrossSection, -1);
    EXPECT_EQ(d.Select_Mode_2D, 0);
    EXPECT_TRUE(Marked(Cmd_Rectangle_2D));
    EXPECT_FALSE(Marked(Cmd_Line_2D));
}

TEST_F(Detector_Tools_Test, ScaleButtonsRedrawTheImageAndTheOpenCrossSection) {
    kit.messages = {Tool(Cmd_Cross_Section_2D)};
    Run();
    Drag(2, 5, 30, 5);
    Run();
    const float linear = d.Profile_Values_2D[10];
    struct Case {
        int command, scale;
    } cases[] = {{Cmd_Root_2D, 2}, {Cmd_Log_2D, 1}, {Cmd_Linear_2D, 0}};
    for (const Case& c : cases) {
        kit.calls.clear();
        kit.messages = {Tool(c.command)};
        Run();
        EXPECT_EQ(d.Intensity_Scale_2D, c.scale);
        EXPECT_EQ(Marked(Cmd_Linear_2D), c.scale == 0);
        EXPECT_EQ(Marked(Cmd_Log_2D), c.scale == 1);
        EXPECT_EQ(Marked(Cmd_Root_2D), c.scale == 2);
        EXPECT_EQ(Count("Create_Image("), 1u);      // the image
        EXPECT_EQ(Count("\"Cross Section\""), 1u);  // and its cross section
        const float v = d.Profile_Values_2D[10];
        if (c.scale == 0)
            EXPECT_FLOAT_EQ(v, linear);
        else
            EXPECT_NE(v, linear);
    }
}

TEST_F(Detector_Tools_Test, ContourPlotShowsTheBrightestFrameButKeepsAMapSlice) {
    // The largest count of the numor in frame 7.
    Count_At(7, 100) = 1000;
    Count_At(9, 5) = 1000;  // as large, later: not taken
    d.Current_Frame = 3;
    kit.messages = {Tool(Cmd_Omega_Scan_2D), Tool(Cmd_Contour_2D)};
    Run();
    EXPECT_EQ(d.Display_Mode_2D, 0);
    EXPECT_EQ(d.Current_Frame, 7);
    EXPECT_TRUE(Marked(Cmd_Contour_2D));
    EXPECT_FALSE(Marked(Cmd_Omega_Scan_2D));
    EXPECT_EQ(Toolbar_Command_2D(kit, *s, d, Cmd_Contour_2D), Panel_Update_2D::Contour_Shown);
    EXPECT_EQ(Toolbar_Command_2D(kit, *s, d, Cmd_Omega_Scan_2D), Panel_Update_2D::Omega_Scan_Shown);
    EXPECT_EQ(Toolbar_Command_2D(kit, *s, d, Cmd_Rectangle_2D), Panel_Update_2D::None);
    // A map of 4 slices along L: the slice stays, never frame 7.
    Small_Map(6, 5, 4);
    View(3);
    d.Current_Frame = 3;
    kit.messages = {Tool(Cmd_Contour_2D)};
    Run();
    EXPECT_EQ(d.Current_Frame, 3);
    EXPECT_EQ(d.Image2D.size(), 30u);
    d.Current_Frame = 40;  // out of the slices: brought back in
    kit.messages = {Tool(Cmd_Contour_2D)};
    Run();
    EXPECT_EQ(d.Current_Frame, 4);
}

TEST_F(Detector_Tools_Test, MapBuiltAndASectionAndAProjectionShown) {
    std::ostringstream listing;
    std::string mess;
    ASSERT_TRUE(Build_HKL_Map(d, listing, mess)) << mess;
    d.Map_Mode = true;
    View(2);
    d.Current_Frame = d.Map.Map_NK;
    Redraw_2D(kit, *s, d);
    EXPECT_TRUE(d.Plot_Shown_2D);
    EXPECT_EQ(d.Image2D.size(), std::size_t(d.Map.Map_NH) * std::size_t(d.Map.Map_NL));
    EXPECT_EQ(d.Image2D[std::size_t(2 * d.Map.Map_NH + 1)], d.Map(2, d.Map.Map_NK, 3));
    char title[100];
    std::snprintf(title, sizeof title, " Reciprocal Space contour plot cut at qK: %12.7g",
                  double(d.Map.Map_QK.back()));
    EXPECT_EQ(d.Plot2D_Title, title);
    Expect_View(d.Map.Map_QH.front(), d.Map.Map_QH.back(), d.Map.Map_QL.front(), d.Map.Map_QL.back(),
                "section K");
    // The projection along K: the sums over the K slices.
    d.Projection_On = true;
    Redraw_2D(kit, *s, d);
    EXPECT_EQ(d.Plot2D_Title, "Reciprocal Space contour plot projection along K:");
    double sum = 0;
    for (int k = 1; k <= d.Map.Map_NK; ++k) sum += d.Map(2, k, 3);
    EXPECT_NEAR(d.Image2D[std::size_t(2 * d.Map.Map_NH + 1)], sum, 1e-3 * std::max(1.0, sum));
}

TEST_F(Detector_Tools_Test, RegionModelHoldsAVertexAPixelAndAFacetACell) {
    LTCX_UI::Surface_Model m;
    ASSERT_TRUE(Build_Region_Model(d, {3, 12, 4, 8}, m));  // 10 x 5 pixels
    EXPECT_EQ(m.vertices.size(), 50u);
    EXPECT_EQ(m.facets.size(), 36u);
    EXPECT_EQ(m.vertices[0], (LTCX_UI::Vec3d{3, 4, d.Image2D[std::size_t(3 * 32 + 2)]}));
    EXPECT_EQ(m.vertices[10][1], 5);  // row 2 starts at vertex 11
    EXPECT_EQ(m.facets[0].v, (std::array<int, 4>{1, 2, 12, 11}));
    EXPECT_EQ(m.facets[9].v, (std::array<int, 4>{11, 12, 22, 21}));  // the second row of cells
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0], (LTCX_UI::RGBA{0, 0, 1, 1}));
    // Beyond the detector: clipped to its pixels.
    ASSERT_TRUE(Build_Region_Model(d, {-5, 40, 28, 60}, m));
    EXPECT_EQ(m.vertices.size(), std::size_t(32 * 5));
    EXPECT_EQ(m.vertices.back()[0], 32);
    EXPECT_EQ(m.vertices.back()[1], 32);
    // Four pixels either way at least.
    EXPECT_FALSE(Build_Region_Model(d, {3, 5, 4, 20}, m));
    EXPECT_FALSE(Build_Region_Model(d, {3, 20, 4.4, 6.4}, m));
    EXPECT_TRUE(Build_Region_Model(d, {3, 6, 4, 7}, m));
}

// The eye distance a view was drawn at, from the box the kit recorded (a
// camera of 45 degrees: half the box is d tan 22.5 degrees).
double Eye_Distance(const std::string& call) {
    const auto at = call.find("box ");
    return std::stod(call.substr(at + 4)) / std::tan(std::acos(-1.0) / 8);
}

TEST_F(Detector_Tools_Test, RegionOpensIn3DWithItsOwnLoopUntilItsWindowCloses) {
    // The highest value 1000: the eye starts at 3000.
    Count_At(1, 0) = 1000;
    Plot_Contour_2D(kit, *s, d);
    kit.messages = {Tool(Cmd_Plot_3D_2D)};
    Run();
    EXPECT_EQ(d.Extra_View_2D, 2);
    EXPECT_TRUE(Marked(Cmd_Plot_3D_2D));
    EXPECT_TRUE(Marked(Cmd_Rectangle_2D));
    kit.calls.clear();
    Drag(3, 4, 12, 8);
    const int w3d = d.Win_Main2D + 3;  // the next window the kit opens
    Message wheel_back{Message_Type::Mouse_Down, w3d};
    wheel_back.button = Mouse_Button::Wheel_Back;
    Message press{Message_Type::Mouse_Down, w3d}, move{Message_Type::Mouse_Move, w3d},
        up{Message_Type::Mouse_Up, w3d};
    press.button = up.button = Mouse_Button::Left;
    press.x = 0.5, move.x = 0.75, press.y = move.y = 0.5;
    kit.messages.insert(kit.messages.end(), {wheel_back, press, move, up, Message{Message_Type::Expose, w3d},
                                             Message{Message_Type::Close_Request, w3d}});
    Run();
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(kit.Calls_Named("Open_Child_Window").back(),
              "Open_Child_Window(\"\", 220x280) -> " + std::to_string(w3d));
    EXPECT_EQ(d.Win_3D, -1);
    EXPECT_EQ(kit.Calls_Named("Close_Child_Window").back(),
              "Close_Child_Window(" + std::to_string(w3d) + ")");
    const std::vector<std::string> views = kit.Calls_Named("Draw_Model_View");
    ASSERT_EQ(views.size(), 4u);  // opened, the wheel, the drag, the expose
    EXPECT_NE(views[0].find("72 triangles"), std::string::npos) << views[0];  // 36 facets
    EXPECT_NEAR(Eye_Distance(views[0]), 3000, 0.01);
    EXPECT_NEAR(Eye_Distance(views[1]), 500, 0.01);
    // The image is not zoomed; its zone is current again.
    Expect_View(1, 32, 1, 32, "after the 3D view");
    kit.messages = {Move_In_Image(12, 13)};
    Run();
    EXPECT_EQ(Field(4), " Y= 13");
}

TEST_F(Detector_Tools_Test, WheelStopsTheEyeAtItsNearestAndARegionTooSmallShowsTheMessage) {
    // Values of at most 20: the eye starts at 60; twelve steps nearer stop at 10.
    for (float& v : d.Numors2D[0].Counts.v) v = std::min(v, 20.0f);
    Count_At(1, 0) = 20;
    Plot_Contour_2D(kit, *s, d);
    kit.messages = {Tool(Cmd_Plot_3D_2D)};
    Run();
    Drag(3, 4, 12, 8);
    const int w3d = d.Win_Main2D + 3;
    Message nearer{Message_Type::Mouse_Down, w3d};
    nearer.button = Mouse_Button::Wheel_Forward;
    for (int k = 0; k < 12; ++k) kit.messages.push_back(nearer);
    kit.messages.push_back(Message{Message_Type::Close_Request, w3d});
    kit.calls.clear();
    Run();
    const std::vector<std::string> views = kit.Calls_Named("Draw_Model_View");
    ASSERT_EQ(views.size(), 13u);
    EXPECT_NEAR(Eye_Distance(views[0]), 60, 1e-3);
    EXPECT_NEAR(Eye_Distance(views[10]), 10, 1e-3);
    EXPECT_NEAR(Eye_Distance(views[12]), 10, 1e-3);
    // 3 x 3 pixels: the message, no surface; the window stays until the
    // right button closes it.
    kit.calls.clear();
    kit.box_answers = {LTCX_UI::Answer::Ok};
    Drag(3, 4, 5, 6);
    Run();
    EXPECT_TRUE(Box_Shown("You need to increase the zone to PLOT"));
    EXPECT_TRUE(kit.Calls_Named("Draw_Model_View").empty());
    ASSERT_GE(d.Win_3D, 1);
    kit.messages = {Click(d.Win_3D, Mouse_Button::Right)};
    Run();
    EXPECT_EQ(d.Win_3D, -1);
}

// The window run from the main menu: the toolbar and mouse messages reach
// their handlers through its loop.
TEST_F(Detector_Tools_Test, WindowLoopHandsToolbarAndMouseMessagesOn) {
    Write_Default_Preferences();
    Start();
    s->detector2d = std::make_shared<Detector2D_State>(d);
    Detector2D_State& w = *s->detector2d;
    const LTCX_UI::Window_Id main2d = kit.Open_Child_Window({"probe", 10, 10});
    kit.Close_Child_Window(main2d);
    const LTCX_UI::Window_Id win = main2d + 1, pane = win + 2;
    // Graphics units of the pane as the image leaves them: the middle of
    // the whole frame.
    Message move{Message_Type::Mouse_Move, pane};
    move.x = 0.5 * s->plot.Window_Units_X, move.y = 0.5 * s->plot.Window_Units_Y;
    kit.messages = {Message{Message_Type::Menu_Command, pane, Cmd_Contour_2D}, move,
                    Message{Message_Type::Close_Request, win}};
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.calls.clear();
    Command(40169);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(w.Plot_Shown_2D);
    EXPECT_EQ(w.Current_Frame, Maximum_Frame_2D(w.Numors2D[0]));
    EXPECT_EQ(Count("Set_Child_Status_Text(" + std::to_string(pane) + ", 3, \" X= 16.5\")"), 1u);
}

}  // namespace
}  // namespace Spectrel2006::Testing
