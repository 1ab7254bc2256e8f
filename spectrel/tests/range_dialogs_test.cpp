// The X range questions of the exports and the counts question of the scan
// readers on the recording kit.
#include <gtest/gtest.h>

#include "spectrel/export/export.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using Step = LTCX_UI::Recording_Kit::Form_Step;

// Scripts one pass through a form: the texts put into the named controls, then the push button
// that ends it. The tests use button 1 to accept and 2 to cancel. A control left out of the list
// keeps what the dialog offers, so an empty list takes every offered value as it stands.
Step Answer(int form, std::vector<std::pair<int, std::string>> edits, int button = 1) {
    Step st;
    for (auto& [id, text] : edits) st.edits.push_back({0, id, text});
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = form;
    st.message.value1 = button;
    return st;
}

// Data from 10 to 100 in 901 points (a step of 0.1) unless told otherwise.
void Load(Fixture& f, double first = 10.0, double step = 0.1, int n = 901) {
    std::vector<float> x(static_cast<std::size_t>(n));
    // Each point is worked out in double from its index and rounded once, so no error builds up
    // along the scan: point 900 is 10 + 0.1 * 900 = 100.
    for (int i = 0; i < n; ++i) x[std::size_t(i)] = float(first + step * i);
    f.s.st.X = {x};
    f.s.st.Y = {std::vector<float>(std::size_t(n), 1.0f)};
    f.s.st.trace_pattern = {true};
    f.s.st.nb_patterns = 1, f.s.st.current_pattern = 1;
}

// Searches all the boxes the fixture holds, not just the latest, which lets a check after a loop
// still find the box of an earlier case.
bool Boxed(const Fixture& f, const std::string& text) {
    for (const std::string& b : f.Boxes())
        if (b.find(text) != std::string::npos) return true;
    return false;
}

TEST(Range_Dialogs, InstrmRangeWithinOneStepBelowTheDataIsAcceptedFurtherIsRefused) {
    Fixture f("instrm_range");
    Load(f);
    int free_format = -1;
    struct Case {
        std::string min, max;
        bool ok;
        const char* refusal;
    };
    // The data start at 10 with a step of 0.1, so the lower bound is 9.9: 9.95 passes and 9.8 does
    // not. At the top, 100.2 lies two steps past the last point.
    for (const Case& c : {Case{"9.95", "100", true, ""}, Case{"9.8", "100", false, " !! 2theta_min < "},
                          Case{"50", "20", false, "!! 2theta_min > 2theta_max !!"},
                          Case{"101", "102", false, " !! 2theta_min > "}, Case{"20", "100.2", false, " !! 2theta_max > "}}) {
        f.kit.form_steps.push_back(Answer(3570, {{102, c.min}, {104, c.max}}));
        // A refusal shows one box, which needs its own answer. With a single form step queued,
        // script_ran_out staying false also shows that the form is not opened again after the
        // refusal.
        if (!c.ok) f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
        dialog_box_2theta_limits(f.s, free_format);
        EXPECT_EQ(f.s.st.dialog_ok, c.ok) << c.min;
        EXPECT_FALSE(f.kit.script_ran_out) << c.min;
        if (!c.ok) {
            EXPECT_TRUE(Boxed(f, c.refusal)) << c.min;
        }
    }
    EXPECT_TRUE(Boxed(f, " !! 2theta_min <    10.000000     !!"));  // F12.6 in 16 characters
    // The offered range and step are the data's at each call.
    f.kit.form_steps.push_back(Answer(3570, {{108, "1"}}));
    // The last case typed 20 and 100.2. No limit is typed now, so getting 10 and 100 shows that
    // neither was carried over.
    dialog_box_2theta_limits(f.s, free_format);
    EXPECT_TRUE(f.s.st.dialog_ok);
    EXPECT_NEAR(f.s.st.export_x1, 10.0, 1e-5);
    EXPECT_NEAR(f.s.st.export_x2, 100.0, 1e-4);
    EXPECT_NEAR(f.s.st.export_step, 0.1, 1e-6);
    EXPECT_EQ(free_format, 0);
    EXPECT_FALSE(f.kit.script_ran_out);
    // Cancel leaves dialog_ok cleared.
    f.kit.form_steps.push_back(Answer(3570, {}, 2));
    // dialog_ok was true after the call before, so the false comes from this one.
    dialog_box_2theta_limits(f.s, free_format);
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Range_Dialogs, XyRangeKeepsTheLastLimitsAndAcceptsAMaximumBeyondTheData) {
    Fixture f("xy_range");
    Load(f);
    f.s.st.x_legend = "d-spacing";
    // Opposite starting values: control 106 has to switch header on, while sigmas has to come
    // through untouched.
    bool header = false, sigmas = true;
    f.kit.form_steps.push_back(Answer(3571, {{102, "20"}, {104, "150"}, {106, "1"}}));
    dialog_box_2theta_limits_xy(f.s, header, sigmas);
    EXPECT_TRUE(f.s.st.dialog_ok);
    EXPECT_TRUE(header);
    EXPECT_TRUE(sigmas);
    EXPECT_DOUBLE_EQ(f.s.st.export_x2, 150.0);
    // The second opening offers the limits typed the first time.
    f.kit.form_steps.push_back(Answer(3571, {}));
    dialog_box_2theta_limits_xy(f.s, header, sigmas);
    EXPECT_DOUBLE_EQ(f.s.st.export_x1, 20.0);
    EXPECT_DOUBLE_EQ(f.s.st.export_x2, 150.0);
    ASSERT_FALSE(f.kit.loaded_templates.empty());
    // The label gives the minimum of the data, 10, even though the limit offered beside it is now
    // 20.
    EXPECT_EQ(f.kit.loaded_templates.back().controls.at(0).text, "X_min (10.00000 : ");
    f.kit.form_steps.push_back(Answer(3571, {{102, "5"}}));
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    dialog_box_2theta_limits_xy(f.s, header, sigmas);
    EXPECT_FALSE(f.s.st.dialog_ok);
    // This dialog writes the bound with five decimals, where the other one writes six.
    EXPECT_TRUE(Boxed(f, " !! 2theta_min <   10.00000       !!"));
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Range_Dialogs, XyRangeOfADSpacingTakesBackTheLimitsItOffers) {
    // A d range whose ends fall between five decimals: the offered fields
    // are rounded, and must still be accepted; a digit lower is refused.
    Fixture f("xy_range_d");
    // The ends are about 0.889462 and 8.838642, shown as 0.88946 and 8.83864: both round down, so
    // the offered minimum lies just below the first point.
    Load(f, 0.889462, 0.0794918, 101);
    const std::vector<float>& x = f.s.st.X[0];
    f.s.st.x_legend = "d-spacing";
    bool header = false, sigmas = false;
    f.kit.form_steps.push_back(Answer(3571, {}));
    dialog_box_2theta_limits_xy(f.s, header, sigmas);
    EXPECT_TRUE(f.s.st.dialog_ok) << (f.Boxes().empty() ? "" : f.Boxes().back());
    // Exact equality is meant: fields left alone must give the data's own ends, not the rounded
    // texts.
    EXPECT_EQ(f.s.st.export_x1, double(x.front()));
    EXPECT_EQ(f.s.st.export_x2, double(x.back()));  // shown as 8.83864, below the last point
    // Only about 0.000012 below the first point, far less than the step of 0.0795, yet refused:
    // the one-step allowance of the other dialog does not hold here.
    f.kit.form_steps.push_back(Answer(3571, {{102, "0.88945"}}));
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    dialog_box_2theta_limits_xy(f.s, header, sigmas);
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_TRUE(Boxed(f, " !! 2theta_min <    0.88946       !!"));
}

TEST(Range_Dialogs, CountsQuestionSetsTheFlagOnOkOnly) {
    Fixture f("cps");
    // Starting from false makes the first OK prove that control 202 sets the flag; 201 is the
    // choice that clears it.
    f.s.st.data_cps = false;
    f.kit.form_steps.push_back(Answer(3572, {{202, "1"}}));
    Call(f.s, "dialog_box_cps", "scan.xrdml :");
    EXPECT_TRUE(f.s.st.dialog_ok);
    EXPECT_TRUE(f.s.st.data_cps);
    f.kit.form_steps.push_back(Answer(3572, {{201, "1"}}, 2));
    dialog_box_cps(f.s, "scan.xrdml :");
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_TRUE(f.s.st.data_cps);  // Cancel keeps the flag
    // The same choice as in the cancelled pass, now accepted, so only the button accounts for the
    // different result.
    f.kit.form_steps.push_back(Answer(3572, {{201, "1"}}));
    dialog_box_cps(f.s, "scan.xrdml :");
    EXPECT_FALSE(f.s.st.data_cps);
}

}  // namespace
}  // namespace Spectrel
