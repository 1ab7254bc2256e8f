// The window "Graphics in 2D" run from the main menu by a script: opened
// beside the main window on its title screen, redrawn on expose and resize,
// left by its close box with the main window back empty.
#include <algorithm>

#include "spectrel2006/detector/detector2d.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Message;
using LTCX_UI::Message_Type;

class Detector_Window_Test : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
    }
    LTCX_UI::Window_Id Next_Window() {
        const LTCX_UI::Window_Id w = kit.Open_Child_Window({"probe", 10, 10});
        kit.Close_Child_Window(w);
        return w + 1;
    }
    std::size_t Count(const std::string& text) const {
        return std::size_t(std::count_if(kit.calls.begin(), kit.calls.end(), [&](const std::string& c) {
            return c.find(text) != std::string::npos;
        }));
    }
};

TEST_F(Detector_Window_Test, OpensOnTheTitleScreenRedrawsAndClosesCleanly) {
    Add_Slot();
    Plot_ReMake(kit, *s);
    const LTCX_UI::Window_Id w = Next_Window(), plot_pane = w + 2;
    const fs::path start = fs::current_path();
    kit.messages = {Message{Message_Type::Expose, plot_pane}, Message{Message_Type::Resize, plot_pane},
                    Message{Message_Type::Mouse_Move, plot_pane}, Message{Message_Type::Close_Request, w}};
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.calls.clear();
    Command(40169);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_FALSE(Box_Shown("Not yet built"));
    ASSERT_EQ(kit.Calls_Named("Open_Child_Window").size(), 1u);
    EXPECT_EQ(kit.Calls_Named("Open_Child_Window")[0],
              "Open_Child_Window(\"Graphics in 2D\", 1000x650) -> " + std::to_string(w));
    ASSERT_FALSE(kit.Calls_Named("Split_Window").empty());
    // The title screen at the start, on the expose and on the resize.
    EXPECT_EQ(Count("\"2D/3D Image Visualisation of 2D-detectors\""), 3u);
    ASSERT_TRUE(s->detector2d);
    const Detector2D_State& d = *s->detector2d;
    EXPECT_EQ(d.Win_Plot2D, plot_pane);
    EXPECT_EQ(d.Win_Main2D, -1);
    EXPECT_EQ(d.Win_CrossSection, -1);
    EXPECT_EQ(d.Win_3D, -1);
    EXPECT_FALSE(d.Plot_Shown_2D);
    // The year box from 1973 on, however late the clock.
    ASSERT_GE(d.Year_List.size(), 2u);
    EXPECT_EQ(d.Year_List[0], "----");
    EXPECT_EQ(d.Year_List[1], "1973");
    // The way out: the message, the window closed, the main window empty.
    EXPECT_TRUE(Box_Shown("Leaving 2D mode"));
    EXPECT_EQ(kit.Calls_Named("Close_Child_Window").back(), "Close_Child_Window(" + std::to_string(w) + ")");
    EXPECT_EQ(s->plot.Plot_Mode, "none");
    EXPECT_EQ(fs::current_path(), start);
    // A second opening starts on the title screen again.
    kit.messages = {Message{Message_Type::Close_Request, w + 3}};
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.calls.clear();
    Command(40169);
    EXPECT_EQ(Count("\"2D/3D Image Visualisation of 2D-detectors\""), 1u);
    EXPECT_TRUE(Box_Shown("Leaving 2D mode"));
    EXPECT_FALSE(kit.script_ran_out);
}

}  // namespace
}  // namespace Spectrel2006::Testing
