// The whole on-screen fit as a user runs it: the fitting command, the two
// background clicks, three peaks (top and half height), the right click,
// the parameter dialog answered, "Continue ?" answered Yes twice then No,
// and the result files.
#include <gtest/gtest.h>

#include <cmath>

#include "spectrel/fitter/fit_run.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/mouse/mouse_state.hpp"
#include "spectrel/rendering/plot_state.hpp"
#include "spectrel/tests/fixture.hpp"
#include "spectrel/tests/form_answer.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

TEST(Fit_Script, PickedJobFittedAfterTheDialogWithContinueAnswered) {
    Fixture f("fit_script");
    // Three peaks made by the model on a line from 15 to 35 degrees, half a
    // count off it point by point.
    Cw_Pik_Job t;
    t.jobt = 2, t.lambda1 = t.lambda2 = 1.540598;
    const double g[9] = {0, 0, 0, 0, 0, 0.01, 0, 0.3, 0};
    for (int k = 0; k < 9; ++k) t.global[k] = {g[k], 0};
    t.bg_pos = {15, 35}, t.bg = {{50, 0}, {70, 0}};
    for (double p : {20.0, 25.0, 30.0}) t.peaks.push_back({{{p, 0}, {40, 0}, {0, 0}, {0, 0}}});
    Cw_Diffraction_Pv truth;
    Load_Cw_Job(truth, t);
    std::vector<float> x, y;
    for (int i = 0; i <= 1000; ++i) {
        const float v = 15.0f + 0.02f * float(i);
        float c = 0;
        sum_pv_peaks(truth, i + 1, v, c, {}, {});
        c += i % 2 ? 0.5f : -0.5f;  // off the model: a fit of chi2 below 1e-6 counts as failed
        x.push_back(v), y.push_back(c);
    }
    Spectrel_Params& st = f.s.st;
    st.X = {x}, st.Y = {y};
    st.nb_patterns = st.nb_plotted = 1, st.current_pattern = 1, st.trace_pattern = {true};
    st.data_file.resize(1);
    st.file_name = (f.dir / "three.dat").string();
    st.pattern_file_names = {st.file_name};
    st.X_space = 1, st.cw_data = true;
    f.Fake("dessin");
    f.Fake("select_irf_file", [](Session& ss, std::string_view) { ss.st.dialog_ok = false; });

    // The fitting command starts the picking.
    rw_control(f.s, 612);
    ASSERT_TRUE(st.fit_mode);
    Plot_State& pl = f.s.plot;
    pl.x_left_frame = 0, pl.x_scale = 1, pl.x_origin = 0, pl.x_end = 100;
    pl.y_bottom_frame = 0, pl.y_scale = 1, pl.y_origin = 0, pl.y_end = 1000;
    auto click = [&](int code, double cx, double cy) {
        pl.mouse.event.code = code, pl.mouse.event.x = cx, pl.mouse.event.y = -cy;
        Call(f.s, "cwl_quenta_proc");
    };
    click(Mouse_Left_Click, 15.5, 51), click(Mouse_Left_Click, 34.5, 69);
    for (double p : {20.0, 25.0, 30.0}) {
        float top = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::fabs(x[i] - p) < 0.011) top = y[i];
        click(Mouse_Left_Click, p, top);
        click(Mouse_Left_Click, p + 0.06, 0);
    }
    // The dialog: one wavelength (no Kalpha2 ratio), one cycle a fit; OK.
    constexpr int Ratio = 110, Cycles = 101 + 46 + 27 + 1, Ok = Cycles + 1;
    f.kit.form_steps.push_back(Testing::Answer(3725, {{Ratio, "0"}, {Cycles, "1"}}, Ok));
    f.kit.box_answers = {LTCX_UI::Answer::Yes, LTCX_UI::Answer::Yes, LTCX_UI::Answer::No};
    click(Mouse_Right_Click, 0, 0);

    int asked = 0;
    for (const std::string& b : f.Boxes()) asked += b.find("Continue ?") != std::string::npos;
    EXPECT_EQ(asked, 3);
    const Cw_Diffraction_Pv& m = f.s.fitter.cw;
    EXPECT_EQ(m.nb_peaks, 3);
    EXPECT_EQ(m.fit_mode, 2);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.vs.pv[std::size_t(11 + 4 * k)], 20.0 + 5.0 * k, 0.02) << k;
    EXPECT_TRUE(f.s.fitter.interactive_fit_open);
    EXPECT_TRUE(std::filesystem::exists(f.dir / "three_PF.OUT"));
    EXPECT_TRUE(std::filesystem::exists(f.dir / "three_PF.new"));
}

}  // namespace
}  // namespace Spectrel
