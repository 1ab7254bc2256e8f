// The Plot, Options and X space commands that change a setting.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

// Command 214 widens the frame by 0.01 and stops at 0.8, so 0.795 gives 0.8 and not 0.805. Command
// 215 narrows it by 0.01 and stops at 0.2, so 0.205 gives 0.2. The last case has no plotted
// pattern: the width still goes from 0.5 to 0.49, but one message box appears and no service is
// called.
TEST(Plot_Commands, FrameWidthStaysWithinItsBounds) {
    struct Case {
        int cmd;
        double from, to;
        int plotted;
        bool warned;
    };
    const Case cases[] = {{214, 0.795, 0.8, 1, false}, {215, 0.205, 0.2, 1, false}, {214, 0.5, 0.51, 1, false},
                          {215, 0.5, 0.49, 0, true}};
    for (const Case& c : cases) {
        Fixture f("frame");
        f.Fake_All();
        f.s.st.frame_width = c.from;
        f.s.st.nb_plotted = c.plotted;
        rw_control(f.s, c.cmd);
        EXPECT_NEAR(f.s.st.frame_width, c.to, 1e-12) << c.cmd << " " << c.from;
        EXPECT_EQ(f.Boxes().size(), c.warned ? 1u : 0u);
        // With something plotted the command must reach at least one faked service; with nothing
        // plotted it must reach none.
        EXPECT_EQ(f.calls.empty(), c.warned);
    }
}

// Each toggle is sent twice, so both directions are covered and the setting ends where it began.
TEST(Plot_Commands, SwitchesNameTheStateInForce) {
    Fixture f("switch");
    f.Fake_All();
    f.s.st.log_file_on = true;
    rw_control(f.s, 211);
    rw_control(f.s, 211);
    EXPECT_TRUE(f.s.st.order_positive);
    // The searched text spans both log entries, so it also fixes their order and that nothing is
    // logged between them. Each entry names the order just switched to, negative first.
    EXPECT_NE(f.Log_Window().find("> Change plot order: => negative order\n\n> Change plot order: => positive order"),
              std::string::npos);
    rw_control(f.s, 213);
    EXPECT_TRUE(f.kit.Menu_Check(213));
    rw_control(f.s, 213);
    EXPECT_FALSE(f.kit.Menu_Check(213));
    EXPECT_FALSE(f.s.st.error_bars);
}

TEST(Plot_Commands, YScalesInUseAndTheQSquaredScaleOutsideQ) {
    Fixture f("scales");
    f.Fake_All();
    f.s.st.log_file_on = true;
    rw_control(f.s, 302);  // linear already: nothing, not even the log line
    EXPECT_EQ(f.Log_Window().find("linear"), std::string::npos);
    rw_control(f.s, 305);  // 2theta: only the log line
    EXPECT_NE(f.Log_Window().find("> Change Y scale to Y(Q).Q2"), std::string::npos);
    EXPECT_TRUE(f.calls.empty());
    // The same command 305 now has to call the scale service, which shows that X_space alone
    // decides between a log line and real work.
    f.s.st.X_space = 2;
    rw_control(f.s, 305);
    EXPECT_EQ(f.calls, std::vector<std::string>{"y_q2_scale(plot)"});
}

TEST(Plot_Commands, OneWavelengthForAllIsCopiedToTheLaterPatterns) {
    Fixture f("wave");
    f.Fake_All();
    f.s.st.nb_patterns = 3, f.s.st.nb_plotted = 3;
    f.s.st.trace_pattern = {true, true, true};
    f.Fake("dialog_box_same_for_all", [](Session& s, std::string_view) { s.st.dialog_ok = s.st.same_for_all = true; });
    // The argument is the pattern number counted from 1, so "1" writes slot 0. This fake never
    // fills slots 1 and 2, and the 0.7093 found in slot 2 below can only come from the command's
    // own copy.
    f.Fake("select_longueurdonde", [](Session& s, std::string_view arg) {
        s.st.wavelength[std::size_t(std::stoi(std::string(arg)) - 1)] = 0.7093;
    });
    rw_control(f.s, 501);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"dialog_box_same_for_all(wavelength)", "select_longueurdonde(1)"}));
    ASSERT_EQ(f.s.st.wavelength.size(), 3u);
    EXPECT_DOUBLE_EQ(f.s.st.wavelength[2], 0.7093);
}

// Pattern 1 stores 0.5 and is accepted, pattern 2 stores 1.0 and is then cancelled, and pattern 3
// is never asked. Both stored X offsets are still applied, and the exact call list leaves no room
// for a redraw after them.
TEST(Plot_Commands, OffsetsEnteredBeforeACancelAreAppliedWithoutRedraw) {
    Fixture f("offsets");
    f.Fake_All();
    f.Fake("offset_calc");
    f.s.st.nb_patterns = 3, f.s.st.nb_plotted = 3;
    f.s.st.trace_pattern = {true, true, true};
    // Only dialog_ok is set here; same_for_all is left alone, so the command asks pattern by
    // pattern.
    f.Fake("dialog_box_same_for_all", [](Session& s, std::string_view) { s.st.dialog_ok = true; });
    f.Fake("dialog_box_offsets", [](Session& s, std::string_view arg) {
        const int p = std::stoi(std::string(arg));
        s.st.pattern_x_offset[std::size_t(p - 1)] = 0.5 * p;
        s.st.dialog_ok = p < 2;  // the second dialog is cancelled
    });
    rw_control(f.s, 205);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"dialog_box_same_for_all(offset value)", "dialog_box_offsets(1)",
                                                 "dialog_box_offsets(2)", "offset_calc(X,1)", "offset_calc(X,2)"}));
}

TEST(Plot_Commands, ExcludedRegionsCancelledLeaveThemHidden) {
    Fixture f("excluded");
    f.Fake_All();
    // Faked without a body, the dialog never sets dialog_ok, which the command takes as a Cancel.
    f.Fake("dialog_box_enter_integer");
    rw_control(f.s, 216);
    EXPECT_TRUE(f.s.st.hide_excluded);
    EXPECT_EQ(f.calls, std::vector<std::string>{"dialog_box_enter_integer(excluded regions)"});
}

}  // namespace
}  // namespace Spectrel
