// The recording kit's timers, sliders, progress bars, image buttons and
// arrows: ticks of a stopped timer are dropped, slider positions clamp to
// the range, and an arrow is one line of the record.
#include <gtest/gtest.h>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {
namespace {

Form_Control Ctl(int id, Form_Control_Kind k, std::string text = {}) {
    Form_Control c;
    c.id = id;
    c.kind = k;
    c.text = std::move(text);
    return c;
}

TEST(Recording_Timers, TicksOnlyWhileRunningAndRestartKeepsOneTimer) {
    Recording_Kit kit;
    Form_Template t;
    t.id = 147;
    t.controls = {Ctl(1347, Form_Control_Kind::Trackbar), Ctl(1221, Form_Control_Kind::Progress_Bar),
                  Ctl(1348, Form_Control_Kind::Image_Button, "Play")};
    ASSERT_TRUE(kit.Form_Load(t));
    using K = Form_Message_Kind;
    kit.form_steps = {{{}, {K::Timer, 0, 1, 0}},  // before the start: dropped
                      {{}, {K::Push_Button, 147, 1348, 0}},
                      {{}, {K::Timer, 0, 1, 0}},
                      {{}, {K::Timer, 0, 1, 0}},  // after the stop: dropped
                      {{}, {K::Push_Button, 147, 1351, 0}}};
    EXPECT_EQ(kit.Wait_Form_Message().kind, K::Push_Button);
    kit.Start_Timer(1, 1000);
    kit.Start_Timer(1, 250);
    EXPECT_EQ(kit.Timer_Interval(1), 250);
    const Form_Message tick = kit.Wait_Form_Message();
    EXPECT_EQ(std::tuple(tick.kind, tick.value1), std::tuple(K::Timer, 1));
    kit.Stop_Timer(1);
    EXPECT_EQ(kit.Timer_Interval(1), 0);
    const Form_Message m = kit.Wait_Form_Message();
    EXPECT_EQ(std::tuple(m.kind, m.value1), std::tuple(K::Push_Button, 1351));
    EXPECT_EQ(kit.Calls_Named("Start_Timer").back(), "Start_Timer(1, 250) restarted");
    EXPECT_FALSE(kit.script_ran_out);
}

TEST(Recording_Timers, SliderAndProgressPositionsClampToTheirRange) {
    Recording_Kit kit;
    Form_Template t;
    t.id = 5;
    t.controls = {Ctl(10, Form_Control_Kind::Trackbar), Ctl(11, Form_Control_Kind::Progress_Bar)};
    ASSERT_TRUE(kit.Form_Load(t));
    int v = -1;
    EXPECT_TRUE(kit.Form_Get_Integer(10, v));  // a fresh slider reads 0
    EXPECT_EQ(v, 0);
    kit.Form_Integer_Range(10, 2, 100);
    kit.Form_Integer_Range(11, 1, 7);
    kit.Form_Put_Integer(10, 500);
    kit.Form_Put_Integer(11, 3);
    ASSERT_TRUE(kit.Form_Get_Integer(10, v));
    EXPECT_EQ(v, 100);
    ASSERT_TRUE(kit.Form_Get_Integer(11, v));
    EXPECT_EQ(v, 3);
    // The scripted user drags the slider past its end.
    kit.form_steps = {{{{5, 10, "1"}}, {Form_Message_Kind::Field_Changed, 5, 10, 10}}};
    kit.Wait_Form_Message();
    ASSERT_TRUE(kit.Form_Get_Integer(10, v));
    EXPECT_EQ(v, 2);
}

TEST(Recording_Timers, ArrowIsRecorded) {
    Recording_Kit kit;
    kit.Plot_Arrow(1, 2, 3.5, 4, 0.03);
    ASSERT_EQ(kit.Calls_Named("Plot_Arrow").size(), 1u);
    EXPECT_EQ(kit.Calls_Named("Plot_Arrow")[0], "Plot_Arrow(1, 2, 3.5, 4, 0.03)");
}

}  // namespace
}  // namespace LTCX_UI
