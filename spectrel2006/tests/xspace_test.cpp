// The x-space conversions: values against Bragg's law and the definitions
// of Q and s, the time-of-flight root, the regions, the refusals that leave
// everything unchanged, and the constants' dialogs answered by script.
#include <gtest/gtest.h>

#include <cmath>

#include "spectrel2006/analysis/xspace.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using K = LTCX_UI::Form_Message_Kind;
// Q is this number divided by d, as the expected values below use it.
constexpr double Two_Pi = 6.283185307179586;

// Starts the program for each test. The base class has to be set up first, since it provides s and
// kit, and the preferences must be written before Start. The tests then fill slots with Profile,
// name the current x-space in s->plot.XSpace themselves, and call Convert.
class XSpace : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
    }
    // A profile of the given abscissae (y = 1, 2, ...), in slot nperfiles + 1.
    Diffraction_Pattern& Profile(std::vector<float> x, float k1 = 1.5406f, float k2 = 0) {
        Add_Slot("2theta", "DATA", int(x.size()));
        Diffraction_Pattern& d = s->store.Data(s->store.nperfiles);
        d.x = std::move(x);
        d.conversion[0] = k1, d.conversion[1] = k2;
        Update_Profile_Limits(d);
        return d;
    }
    int Convert(const char* target) {
        // 1 is neither success (0) nor refusal (-1), so a conversion that forgot to set the status
        // would be noticed.
        int status = 1;
        std::string msg;
        Convert_XSpace(kit, *s, target, status, msg);
        last_msg = msg;
        return status;
    }
    std::string last_msg;
};

TEST_F(XSpace, BraggSpacingsReciprocalsAndTheRegionFollow) {
    s->plot.XSpace = "2theta";
    Diffraction_Pattern& d = Profile({10, 20, 60});
    Profile_Info& pi = s->store.Info(1);
    // The region covers 2theta 10 to 20. Since d falls as 2theta rises, its ends change places: 20
    // becomes the lower end at 4.43598 and 10 the upper at 8.83820.
    pi.nexcl = 1, pi.excl_lo[0] = 10, pi.excl_hi[0] = 20;
    ASSERT_EQ(Convert("d-space"), 0) << last_msg;
    EXPECT_EQ(s->plot.XSpace, "d-space");
    // lambda / (2 sin theta): ascending after the reversal, y with its points.
    const double want[] = {1.5406, 4.43598, 8.83820};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(d.x[std::size_t(k)], want[k], 2e-5) << k;
    EXPECT_FLOAT_EQ(d.y[0], 3);
    EXPECT_NEAR(d.x_min, 1.5406, 2e-5);
    EXPECT_NEAR(pi.excl_lo[0], 4.43598, 2e-5);
    EXPECT_NEAR(pi.excl_hi[0], 8.83820, 2e-5);
    // d 1, 2, 4 to Q = 2 pi / d, ascending.
    d.x = {1, 2, 4};
    ASSERT_EQ(Convert("q-space"), 0) << last_msg;
    EXPECT_NEAR(d.x[0], Two_Pi / 4, 1e-6);
    EXPECT_NEAR(d.x[2], Two_Pi / 1, 1e-6);
    EXPECT_NEAR(d.x_max, Two_Pi, 1e-6);
    EXPECT_EQ(Convert("q-space"), -1);
    EXPECT_EQ(last_msg, "Same xspace...");
}

TEST_F(XSpace, BackToTwoThetaClampsAndTimeOfFlightRootsGoBothWays) {
    EXPECT_DOUBLE_EQ(Convert_X_Value(X_Conversion::D_To_TTh, 1.5406 / 2, 1.5406, 0), 180);
    // lambda / (2d) is 1.5406 here, and no angle has a sine above 1. The value is held at 1, which
    // gives 180 instead of a NaN.
    EXPECT_DOUBLE_EQ(Convert_X_Value(X_Conversion::D_To_TTh, 0.5, 1.5406, 0), 180);
    EXPECT_NEAR(Convert_X_Value(X_Conversion::D_To_TTh, 1.5406, 1.5406, 0), 60, 1e-9);
    // t = dtt1 d + dtt2 d², so 1000 * 2 + 10 * 4 = 2040. The way back solves this quadratic; a
    // dtt2 of 0 needs the plain quotient t / dtt1, as the root formula would divide by zero.
    EXPECT_DOUBLE_EQ(Convert_X_Value(X_Conversion::D_To_TOF, 2, 1000, 10), 2040);
    EXPECT_NEAR(TOF_To_D_Value(2040, 1000, 10), 2, 1e-12);
    EXPECT_NEAR(TOF_To_D_Value(1960, 1000, -10), 2, 1e-12);  // either sign of dtt2
    EXPECT_DOUBLE_EQ(TOF_To_D_Value(2000, 1000, 0), 2);
    // TOF to s: t -> d keeps the order, d -> s reverses it.
    s->plot.XSpace = "TOF";
    Diffraction_Pattern& d = Profile({1010, 2040, 4160}, 1000, 10);  // d = 1, 2, 4
    ASSERT_EQ(Convert("s-space"), 0) << last_msg;
    EXPECT_NEAR(d.x[0], 1 / 4.0, 1e-6);
    EXPECT_NEAR(d.x[1], 1 / 2.0, 1e-6);
    EXPECT_NEAR(d.x[2], 1 / 1.0, 1e-6);
}

TEST_F(XSpace, ChainThroughAllSpacesReturnsEveryPoint) {
    s->plot.XSpace = "2theta";
    std::vector<float> x;
    for (int k = 0; k < 200; ++k) x.push_back(5.f + 0.6f * float(k));
    Diffraction_Pattern& d = Profile(x);
    d.sigma = d.y;  // variances go with their points
    // Four of the five steps reverse the points (q to s keeps their order), so the chain ends in
    // the original order. After each step x must be strictly ascending.
    for (const char* t : {"d-space", "q-space", "s-space", "d-space", "2theta"}) {
        ASSERT_EQ(Convert(t), 0) << t << " " << last_msg;
        for (std::size_t k = 1; k < d.x.size(); ++k) ASSERT_LT(d.x[k - 1], d.x[k]) << t << " " << k;
    }
    for (std::size_t k = 0; k < x.size(); ++k) {
        EXPECT_NEAR(d.x[k], x[k], 1e-6 * x[k]) << k;
        EXPECT_FLOAT_EQ(d.y[k], float(k + 1));
        EXPECT_FLOAT_EQ(d.sigma[k], d.y[k]);
    }
}

TEST_F(XSpace, UndefinedConversionsAreRefusedAndChangeNothing) {
    struct Case {
        const char *from, *to;
        std::vector<float> x;
        float k1, k2;
        const char* why;
    };
    const Case cases[] = {
        {"2theta", "d-space", {0, 10, -1}, 1.5406f, 0, "The last 2theta of f2.dat is at or below 0"},
        {"TOF", "d-space", {100, 200}, 1000, -10000, "has no d for its dtt1/dtt2"},
        {"d-space", "q-space", {0, 1, 2}, 0, 0, "A zero abscissa in f2.dat"},
        {"s-space", "d-space", {0, 1}, 0, 0, "A zero abscissa in f2.dat"},
    };
    for (const Case& c : cases) {
        Close_All_Profiles(kit, *s);
        s->plot.XSpace = c.from;
        // For the 2theta, d and s cases this first profile could be converted on its own. It must
        // still come out unchanged, so all profiles have to be checked before one is written.
        Profile({10, 20, 30}, c.k1 > 0 ? c.k1 : 1.5406f, c.k2);
        Diffraction_Pattern& bad = Profile(c.x, c.k1 > 0 ? c.k1 : 1.5406f, c.k2);
        const Diffraction_Pattern first = s->store.Data(1), second = bad;
        EXPECT_EQ(Convert(c.to), -1) << c.from << " " << c.to;
        EXPECT_NE(last_msg.find(c.why), std::string::npos) << last_msg;
        EXPECT_EQ(s->store.Data(1), first);
        EXPECT_EQ(s->store.Data(2), second);
        EXPECT_EQ(s->plot.XSpace, c.from);
    }
    // The refusal matrix of names.
    s->plot.XSpace = "mono";
    EXPECT_EQ(Convert("s-space"), -1);
    EXPECT_EQ(last_msg, "Conversion not posible");
    s->plot.XSpace = "Energy";
    EXPECT_EQ(Convert("q-space"), -1);
    EXPECT_EQ(last_msg, "Spectrel in unknown xspace  : Energy");
    s->plot.XSpace = "2theta";
    EXPECT_EQ(Convert("TOF"), -1);
    EXPECT_EQ(last_msg, "Fault in Spectrel: Impossible to convert 2theta -> TOF");
    EXPECT_EQ(Convert("Energy"), -1);
    EXPECT_EQ(last_msg, "Unknown Xspace target");
}

TEST_F(XSpace, InvalidRegionsAreReportedAndDeletedOnTheWayToD) {
    s->plot.XSpace = "2theta";
    Profile({10, 20, 30, 40, 50, 60});
    Profile_Info& pi = s->store.Info(1);
    pi.nexcl = 3;
    // Only the second region is invalid: its lower end 0 has no finite d. Unlike a bad point, this
    // does not stop the conversion. The region is dropped and the third moves up, so index 1 below
    // holds what was 50 to 60.
    const float lo[] = {20, 0, 50}, hi[] = {25, 3, 60};
    for (int k = 0; k < 3; ++k) pi.excl_lo[std::size_t(k)] = lo[k], pi.excl_hi[std::size_t(k)] = hi[k];
    kit.box_answers = {LTCX_UI::Answer::Ok};
    ASSERT_EQ(Convert("d-space"), 0) << last_msg;
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Box_Shown("The excluded region No.   2 of\rf1.dat contains an invalid value.\rThis excluded region will be deleted"));
    ASSERT_EQ(pi.nexcl, 2);
    auto dd = [](double tt) { return 1.5406 / (2 * std::sin(tt / 2 * 3.141592653589793 / 180)); };
    EXPECT_NEAR(pi.excl_lo[0], dd(25), 1e-5);
    EXPECT_NEAR(pi.excl_hi[0], dd(20), 1e-5);
    EXPECT_NEAR(pi.excl_lo[1], dd(60), 1e-5);
}

TEST_F(XSpace, WavelengthDialogStoresOnlyWhenEveryValueIsValid) {
    s->plot.XSpace = "2theta";
    Diffraction_Pattern& a = Profile({10, 20, 60});
    Diffraction_Pattern& b = Profile({10, 20, 60}, 0);
    using Step = LTCX_UI::Recording_Kit::Form_Step;
    // OK with the second row still 0: the report, nothing stored.
    kit.form_steps = {Step{{{129, 1305, "1.2", 2, 1}}, {K::Push_Button, 129, 1, 0}}};
    EXPECT_EQ(Convert("d-space"), -1);
    EXPECT_EQ(last_msg, "Invalid value of wavelength found in:\rf2.dat\r");
    EXPECT_FLOAT_EQ(a.conversion[0], 1.5406f);
    EXPECT_FLOAT_EQ(a.x[0], 10);
    // Cancel.
    kit.form_steps = {Step{{}, {K::Push_Button, 129, 2, 0}}};
    EXPECT_EQ(Convert("d-space"), -1);
    EXPECT_EQ(last_msg, "Conversion of xspace cancelled");
    // "Set all" with 1.5406 and OK: both stored, converted.
    kit.form_steps = {Step{{{129, 1327, "1.5406"}}, {K::Push_Button, 129, 1328, 0}},
                      Step{{}, {K::Push_Button, 129, 1, 0}}};
    ASSERT_EQ(Convert("d-space"), 0) << last_msg;
    EXPECT_FLOAT_EQ(b.conversion[0], 1.5406f);
    EXPECT_NEAR(b.x[0], 1.5406, 2e-5);
    EXPECT_EQ(kit.Form_Text(129, 1305), "");  // unloaded
    EXPECT_FALSE(kit.script_ran_out);
    // All valid: no dialog at all.
    kit.calls.clear();
    ASSERT_EQ(Convert("q-space"), 0);
    EXPECT_TRUE(kit.Calls_Named("Form_Load").empty());
}

}  // namespace
}  // namespace Spectrel2006::Testing
