// The 3D model of the intensity grid and its window, on the recording kit.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "spectrel2006/plot/model3d.hpp"
#include "spectrel2006/plot/multi_grid.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Message;
using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;

class Model3D_Test : public Spectrel_Test {
  protected:
    // Profiles of nx points, y(i) = 100 j + i for profile j.
    void Series(int profiles, int nx = 10) {
        s->plot.XSpace = "2theta";
        for (int j = 1; j <= profiles; ++j) {
            Add_Slot("2theta", "DATA", nx, 10, float(100 * j));
            s->store.Data(j).temp_sample = float(10 * j);
        }
        bool error = true;
        std::string message;
        Prepare_Grid_Multi(*s, 0, 1000, 1, profiles, error, message);
        ASSERT_FALSE(error) << message;
    }
};

TEST_F(Model3D_Test, SurfaceOfATenByFourGrid) {
    Series(4);
    Build_Surface_Model(*s);
    const auto& m = s->model3d.Model;
    EXPECT_EQ(m.vertices.size(), 40u);
    EXPECT_EQ(m.facets.size(), 27u);
    EXPECT_EQ(m.max_vertices, 120);
    EXPECT_EQ(m.max_facets, 360);
    EXPECT_EQ(m.max_materials, 30);
    // Ly = 2.5: the lowest intensity at -Ly/3, the highest at 2 Ly/3; the
    // first x on the left (-Lx/2), the last pattern in front (+Lz/2).
    EXPECT_NEAR(m.vertices[0][1], -2.5 / 3, 1e-12);
    EXPECT_NEAR(m.vertices[39][1], 2 * 2.5 / 3, 1e-12);
    EXPECT_NEAR(m.vertices[0][0], -1.5, 1e-12);
    EXPECT_NEAR(m.vertices[39][2], 1.0, 1e-12);
    // Facet 1: the cell of v(1,1), v(2,1), v(2,2), v(1,2), turning so that
    // its normal points up.
    EXPECT_EQ(m.facets[0].v, (std::array<int, 4>{1, 11, 12, 2}));
    EXPECT_EQ(m.rods.size(), 2u);
    // Five x labels and title, two pattern labels (four profiles) and title.
    ASSERT_EQ(m.labels.size(), 9u);
    EXPECT_EQ(m.labels[0].text, "10.0");
    EXPECT_EQ(m.labels[4].text, "19.0");
    EXPECT_EQ(m.materials[0], (LTCX_UI::RGBA{160 / 255.0f, 50 / 255.0f, 192 / 255.0f, 1}));
    // Twice the height scale: twice every height above the new base.
    s->model3d.Scale_Y = 2;
    Build_Surface_Model(*s);
    EXPECT_NEAR(s->model3d.Model.vertices[39][1], 2 * 5.0 / 3, 1e-12);
    EXPECT_NEAR(s->model3d.Model.rods[0].from[1], -5.0 / 3, 1e-12);
}

TEST_F(Model3D_Test, FivePatternLabelsAndAFlatGridOnTheBase) {
    Series(5);
    Build_Surface_Model(*s);
    EXPECT_EQ(s->model3d.Model.labels.size(), 12u);
    EXPECT_EQ(s->model3d.Model.labels[6].text, "50.0");  // Grid_Y(ny) in front
    s->grid.Grid_Z.fill(7);
    Build_Surface_Model(*s);
    for (const auto& v : s->model3d.Model.vertices) EXPECT_NEAR(v[1], -2.5 / 3, 1e-12);
}

TEST_F(Model3D_Test, LowPassSmoothsAlongBothDirections) {
    Series(8, 12);
    s->grid.Grid_Z(5, 4) += 350;  // a spike
    const float before = s->grid.Grid_Z(5, 4);
    LowPass_Grid(*s);
    const float once = s->grid.Grid_Z(5, 4);
    // Away from the spike the plane 100 j + i is kept by the five-point weights.
    EXPECT_NEAR(s->grid.Grid_Z(2, 2), 100 * 3 + 2, 1e-3);
    LowPass_Grid(*s);
    EXPECT_LT(once, before);
    EXPECT_LT(s->grid.Grid_Z(5, 4), once);
}

TEST_F(Model3D_Test, AnimationWrapsAndDragTurnsByHalfATurnAWidth) {
    Model3D_State& m = s->model3d;
    m.View_Rotation = 178;
    m.Anim_Step = 5;
    Animation_Step(*s);
    EXPECT_EQ(m.View_Rotation, -175);
    m.View_Rotation = -178;
    m.Anim_Step = -4;
    Animation_Step(*s);
    EXPECT_EQ(m.View_Rotation, 176);
    m.View_Rotation = 0;
    m.View_Elevation = 80;
    Drag_Rotation(*s, {1200, 0}, {0, -800});
    EXPECT_EQ(m.View_Rotation, 180);
    EXPECT_NEAR(m.View_Elevation, 89.9, 1e-12);
    EXPECT_NEAR(m.View_Position[1], m.View_Distance * std::sin(89.9 * std::acos(-1.0) / 180), 1e-9);
}

TEST_F(Model3D_Test, ScriptedWindowMethodsColourAnimationAndClose) {
    Write_Default_Preferences();
    Start();
    Series(6, 14);  // twelve points strictly inside the plot's limits
    // Falling towards the front, where the light stands above the observer.
    for (int j = 1; j <= 6; ++j)
        for (int i = 0; i < 14; ++i) s->store.Data(j).y[std::size_t(i)] = float(100 * (7 - j) + i);
    Plot_ReMake(kit, *s);
    // The window the command opens is the next one the kit numbers.
    const LTCX_UI::Window_Id probe = kit.Open_Child_Window({"probe"});
    kit.Close_Child_Window(probe);
    const LTCX_UI::Window_Id w = probe + 1;
    auto command = [&](int id) { kit.messages.push_back(Message{Message_Type::Menu_Command, w, id}); };
    for (int id : {40050, 40052, 40053, 40054}) command(id);
    kit.colour_choices.push_back({true, {0, 200, 0}});
    command(40063);
    command(40040);  // play, then two ticks
    kit.messages.push_back(LTCX_UI::Recording_Kit::Form_Turn());
    kit.messages.push_back(LTCX_UI::Recording_Kit::Form_Turn());
    kit.messages.push_back(Message{Message_Type::Mouse_Down, w, 0, Mouse_Button::Wheel_Back, 10, 10});
    command(40047);  // the observer's trackbars: elevation to 30, then closed
    kit.messages.push_back(Message{Message_Type::Close_Request, w});
    for (int k = 0; k < 2; ++k) {
        LTCX_UI::Recording_Kit::Form_Step tick;
        tick.message.kind = LTCX_UI::Form_Message_Kind::Timer;
        tick.message.value1 = 1;
        kit.form_steps.push_back(tick);
    }
    LTCX_UI::Recording_Kit::Form_Step move;
    move.edits = {{123, 1263, "30"}};
    move.message.kind = LTCX_UI::Form_Message_Kind::Field_Changed;
    move.message.form = 123;
    move.message.value1 = move.message.value2 = 1263;
    kit.form_steps.push_back(move);
    LTCX_UI::Recording_Kit::Form_Step close;
    close.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    close.message.form = 123;
    close.message.value1 = 1257;
    kit.form_steps.push_back(close);
    kit.calls.clear();
    Send(Message{Message_Type::Menu_Command, LTCX_UI::Main_Window, 40022});
    EXPECT_FALSE(Box_Shown("ERROR")) << (Boxes().empty() ? "" : Boxes().front());
    const Model3D_State& m = s->model3d;
    // Opening, four methods, the colour, two ticks, the wheel and the
    // trackbar: each a view.
    EXPECT_EQ(kit.Calls_Named("Draw_Model_View").size(), 10u);
    EXPECT_EQ(m.View_Elevation, 30);
    EXPECT_TRUE(std::any_of(kit.calls.begin(), kit.calls.end(),
                            [](const std::string& c) { return c.find(" Elevation : 30.00") != std::string::npos; }));
    EXPECT_EQ(m.Model_Colour, 256 * 200);
    EXPECT_EQ(m.Model.materials[0], (LTCX_UI::RGBA{0, 200 / 255.0f, 0, 1}));
    EXPECT_EQ(m.Render_Method, 4);
    EXPECT_EQ(m.View_Rotation, -45 + 2 * 5);  // "High": 5 degrees a tick
    EXPECT_EQ(m.View_Distance, 21);
    // Closed with the animation running: its timer stopped, the main plot back.
    EXPECT_EQ(kit.Timer_Interval(1), 0);
    EXPECT_EQ(m.Model3D_Window, LTCX_UI::No_Window);
    EXPECT_FALSE(kit.Calls_Named("Copy_Image").empty());
    // The last view: the model colour lit, darker where a facet turns away.
    const auto& px = kit.window_views[w];
    int green = 0;
    for (std::uint32_t p : px.pixels) {
        const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        if (r == 0 && b == 0 && g > 0) {
            ++green;
            EXPECT_LE(g, 200);
        }
    }
    EXPECT_GT(green, 1000);
}

TEST_F(Model3D_Test, MenuBarMarksTheMethodAndTheAboutDialogOpens) {
    // Every command the window answers is an item of its menu, the check
    // mark on the method chosen only.
    const LTCX_UI::Menu menu = Model3D_Menu(2);
    std::vector<int> ids;
    std::vector<int> checked;
    auto walk = [&](auto&& self, const LTCX_UI::Menu& items) -> void {
        for (const auto& it : items) {
            if (it.id != 0) ids.push_back(it.id);
            if (it.checked) checked.push_back(it.id);
            self(self, it.items);
        }
    };
    walk(walk, menu);
    for (int id : {40032, 40223, 40039, 40041, 40050, 40051, 40052, 40053, 40054, 40055, 40046, 40047, 40062,
                   40061, 40063, 40048, 40040, 40060, 40071, 40073, 40074, 40059, 40065, 40078, 40066})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id;
    EXPECT_EQ(checked, std::vector<int>{40052});

    Write_Default_Preferences();
    Start();
    Series(6, 14);
    Plot_ReMake(kit, *s);
    const LTCX_UI::Window_Id probe = kit.Open_Child_Window({"probe"});
    kit.Close_Child_Window(probe);
    const LTCX_UI::Window_Id w = probe + 1;
    kit.messages.push_back(Message{Message_Type::Menu_Command, w, 40053});
    kit.messages.push_back(Message{Message_Type::Menu_Command, w, 40046});
    kit.messages.push_back(Message{Message_Type::Menu_Command, w, 40066});
    kit.messages.push_back(Message{Message_Type::Menu_Command, w, 40041});
    LTCX_UI::Recording_Kit::Form_Step close;
    close.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    close.message.form = 130;
    close.message.value1 = 1257;
    kit.form_steps.push_back(close);
    kit.calls.clear();
    Send(Message{Message_Type::Menu_Command, LTCX_UI::Main_Window, 40022});
    const std::string ws = std::to_string(w);
    // The menu at the opening and again for the new method, each time with
    // the two methods never offered disabled; no toolbar.
    EXPECT_EQ(std::count(kit.calls.begin(), kit.calls.end(), "Set_Child_Menu(" + ws + ", 5 popups)"), 2);
    EXPECT_EQ(std::count(kit.calls.begin(), kit.calls.end(), "Set_Child_Button_Enabled(" + ws + ", 40051, off)"), 2);
    EXPECT_EQ(std::count(kit.calls.begin(), kit.calls.end(), "Set_Child_Button_Enabled(" + ws + ", 40055, off)"), 2);
    EXPECT_TRUE(kit.Calls_Named("Show_Child_Toolbar").empty());
    EXPECT_EQ(s->model3d.Render_Method, 3);
    const auto loads = kit.Calls_Named("Dialog_Load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_NE(loads[0].find("103"), std::string::npos);
    EXPECT_EQ(s->model3d.Model3D_Window, LTCX_UI::No_Window);
    // The light's diagram: its position 12 (cos 45 sin 0, sin 45, cos 45
    // cos 0) in the three fields, the picture shown in its control, the
    // picture file gone with the dialog.
    auto called = [&](const std::string& what) {
        return std::any_of(kit.calls.begin(), kit.calls.end(),
                           [&](const std::string& c) { return c.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(called("Form_Put_Text(1271, \"0.00\")"));
    EXPECT_TRUE(called("Form_Put_Text(1272, \"8.49\")"));
    EXPECT_TRUE(called("Form_Put_Text(1293, \"8.49\")"));
    const auto pictures = kit.Calls_Named("Form_Picture");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_NE(pictures[0].find("(1045, "), std::string::npos);
    EXPECT_NE(pictures[0].find("-> shown"), std::string::npos);
    const auto first = pictures[0].find('"') + 1;
    EXPECT_FALSE(std::filesystem::exists(pictures[0].substr(first, pictures[0].find('"', first) - first)));
}

}  // namespace
}  // namespace Spectrel2006::Testing
