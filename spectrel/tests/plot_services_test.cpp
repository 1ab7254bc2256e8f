// The change of X space (its chains, titles and refusals), the rows of a
// profile plot, the shifts and offsets, the spline, smoothing and sort
// helpers, and the buffer-file and blank-line commands, on values worked
// out by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "spectrel/io/io.hpp"
#include "spectrel/rendering/plot_services.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using ::testing::HasSubstr;

// Loads n drawn patterns that share the same x, with every intensity 1, and sets the window from
// the first to the last x. x must not be empty, because front() and back() are read. Slots are
// numbered from 1 here, while st.X, st.Y and trace_pattern count from 0, so slot 1 is st.X[0].
void Patterns(Fixture& f, const std::vector<float>& x, int n = 1) {
    Spectrel_Params& st = f.s.st;
    st.nb_patterns = n;
    st.trace_pattern.assign(std::size_t(n), true);
    for (int p = 1; p <= n; ++p) Set_Slot(f.s, p, x, std::vector<float>(x.size(), 1.0f));
    st.Xmin = x.front(), st.Xmax = x.back();
}

// ---------------------------------------------------------------- X space

TEST(Transf_X_Space, ChainsThroughQOrSinThetaOverLambdaAndTheTitles) {
    struct Case {
        const char* kind;  // measured space of the data ("" none)
        bool cif;
        const char *from, *to;
        std::vector<std::string> steps;
        const char* title;
    };
    // Set as the title before each conversion. A row that expects it back shows that a refused
    // change leaves the title alone as well as the x values.
    const char* unchanged = "old title";
    // "1sd" is 1/d and "stl" is sinTheta/lambda, which is half of it. A chain that ends in 1sd
    // therefore closes with multiplication_x(2), and one that starts there opens with
    // multiplication_x(0.5). The _cif routines are expected only between tof and q: tof to d and
    // 1sd to tof take the plain ones although the flag is set. The last two rows, with no measured
    // space and with an unknown target, run no step.
    const std::vector<Case> cases = {
        {"tof", false, "tof", "1sd", {"passage_tof_d", "passage_d_q_q_d", "passage_q_stl", "multiplication_x(2)"},
         X_Legend_1sd},
        {"tof", true, "tof", "q", {"passage_tof_d_cif", "passage_d_q_q_d"}, X_Legend_Q},
        {"tof", true, "tof", "d", {"passage_tof_d"}, X_Legend_D},
        {"tof", true, "q", "tof", {"passage_d_q_q_d", "passage_d_tof_cif"}, X_Legend_Tof},
        {"tof", true, "1sd", "tof", {"multiplication_x(0.5)", "passage_stl_q", "passage_d_q_q_d", "passage_d_tof"},
         X_Legend_Tof},
        {"2theta", false, "1sd", "stl", {"multiplication_x(0.5)"}, X_Legend_Stl},
        {"2theta", false, "stl", "d", {"passage_stl_d_d_stl"}, X_Legend_D},
        {"2theta", false, "1sd", "d", {"multiplication_x(0.5)", "passage_stl_d_d_stl"}, X_Legend_D},
        {"2theta", false, "d", "2theta", {"passage_d_2theta"}, X_Legend_2theta},
        {"2theta", false, "2theta", "stl", {"passage_2theta_q", "passage_q_stl"}, X_Legend_Stl},
        {"2theta", false, "stl", "2theta", {"passage_stl_q", "passage_q_2theta"}, X_Legend_2theta},
        {"energy", false, "q", "energy", {"passage_q_energy"}, X_Legend_Energy},
        {"energy", false, "energy", "d", {"passage_energy_d_d_energy"}, X_Legend_D},
        {"", false, "q", "2theta", {}, unchanged},
        {"2theta", false, "1sd", "nowhere", {}, unchanged},
    };
    for (const Case& c : cases) {
        Fixture f("xs_chain");
        Spectrel_Params& st = f.s.st;
        // Every elementary step is faked, so the calls are recorded with their arguments and no x
        // is converted. This test checks the choice and order of the steps, and the next one
        // checks the numbers.
        for (const char* n : {"passage_2theta_q", "passage_q_2theta", "passage_2theta_d", "passage_d_2theta",
                              "passage_d_q_q_d", "passage_q_stl", "passage_stl_q", "passage_stl_d_d_stl",
                              "passage_q_energy", "passage_energy_q", "passage_energy_d_d_energy", "passage_d_tof",
                              "passage_tof_d", "passage_tof_d_cif", "passage_d_tof_cif", "multiplication_x"})
            f.Fake(n);
        Patterns(f, {1, 2});
        // p1 and a wavelength are given and marked as confirmed, so that a chain holds conversion
        // steps only and no request for a missing value.
        st.p1.assign(1, 5000.0f);
        st.wavelength.assign(1, 1.5406);
        st.wavelength_ok = st.p1_confirmed = true;
        // At most one of the three flags is true. The empty kind leaves all of them false, and the
        // change is then refused.
        st.cw_data = std::string(c.kind) == "2theta", st.tof_data = std::string(c.kind) == "tof";
        st.energy_data = std::string(c.kind) == "energy";
        st.profile_kind[5] = c.cif;
        st.x_legend = unchanged;
        Call(f.s, "transf_x_space", std::string(c.from) + "," + c.to);
        EXPECT_EQ(f.calls, c.steps) << c.kind << " " << c.from << " -> " << c.to;
        EXPECT_EQ(st.x_legend, c.title) << c.kind << " " << c.from << " -> " << c.to;
    }
}

TEST(Transf_X_Space, ValuesOfTheWholeChain) {
    Fixture f("xs_values");
    Spectrel_Params& st = f.s.st;
    // Time of flight 10000 with p1 = 5000: d = 2, Q = pi, s = 1/d = 0.5;
    // 5000 gives d = 1 and s = 1.
    Patterns(f, {5000, 10000});
    st.cw_data = false, st.tof_data = true;
    st.p1.assign(1, 5000.0f);
    // The three conversions work on the same slot, each starting from the result of the one
    // before: 10000 becomes 0.5, then 0.25, then 10000 again. Points keep their index, so after
    // the first step X runs downwards, from 1.0 to 0.5.
    transf_x_space(f.s, "tof", "1sd");
    EXPECT_NEAR(st.X[0][1], 0.5, 1e-6);
    EXPECT_NEAR(st.X[0][0], 1.0, 1e-6);
    EXPECT_EQ(st.x_legend, "s=1/d (\u00C5-1)");
    transf_x_space(f.s, "1sd", "stl");
    EXPECT_NEAR(st.X[0][1], 0.25, 1e-6);  // halved
    EXPECT_EQ(st.x_legend, "sinTheta / lambda (\u00C5-1)");
    // Back through Q: 4 pi 0.25 = pi, d = 2 pi / Q = 2, and 5000 * 2 = 10000. The tolerance is
    // wider because single-precision rounding adds up over the chain and the value is large.
    transf_x_space(f.s, "stl", "tof");
    EXPECT_NEAR(st.X[0][1], 10000, 0.05);
    EXPECT_EQ(st.x_legend, "t.o.f. (microsec.)");
}

TEST(Transf_X_Space, SinThetaOverLambdaToTwoThetaAndItsWavelength) {
    // 0.25 with a wavelength of 0.8: 2 asin(0.2) = 23.0739 degrees.
    struct Case {
        bool sxtal;
        double wavelength;
        // stale_refusal is a wavelength_ok left false by some earlier question; answer is what the
        // faked wavelength dialog replies if it is opened.
        bool stale_refusal, answer;
        float expected;
        const char* title;
    };
    const std::vector<Case> cases = {
        {true, 0.0, false, true, 23.07392f, X_Legend_2theta},  // asked once, given to patterns 2 and 3
        {true, 0.0, false, false, 0.25f, X_Legend_Stl},        // refused: nothing converted
        {true, 0.8, true, false, 23.07392f, X_Legend_2theta},  // known: an old refusal does not count
        {false, 0.8, false, false, 23.07392f, X_Legend_2theta},
    };
    for (const Case& c : cases) {
        Fixture f("xs_stl");
        Spectrel_Params& st = f.s.st;
        Patterns(f, {0.1f, 0.25f}, 3);
        st.single_crystal_prf = st.sxtal_data = c.sxtal;
        st.wavelength.assign(3, c.wavelength);
        st.wavelength_ok = !c.stale_refusal;
        st.x_legend = X_Legend_Stl;
        int asked = 0;
        // Replaces the wavelength dialog by name. It fills in pattern 1 only, so the value found
        // later in patterns 2 and 3 must have been copied there by transf_x_space. On a refusal it
        // leaves the wavelength at 0 and wavelength_ok false.
        f.s.routines["select_longueurdonde"] = [&](Session& s, std::string_view p) {
            ++asked;
            EXPECT_EQ(p, "1");
            if (c.answer) s.st.wavelength[0] = 0.8;
            s.st.wavelength_ok = c.answer;
        };
        transf_x_space(f.s, "stl", "2theta");
        // Three patterns lack a wavelength, yet a single question is expected. When the wavelength
        // is already 0.8 the dialog must not open at all, even with wavelength_ok false.
        EXPECT_EQ(asked, c.wavelength < 0.1 ? 1 : 0);
        // A refusal has to hold for all the patterns: each keeps 0.25 and the title stays that of
        // sinTheta/lambda, so values and title never disagree.
        for (int p = 0; p < 3; ++p) EXPECT_NEAR(st.X[std::size_t(p)][1], c.expected, 2e-4);
        if (c.sxtal && c.answer) {
            EXPECT_EQ(st.wavelength, (std::vector<double>{0.8, 0.8, 0.8}));
        }
        EXPECT_EQ(st.x_legend, c.title);
    }
}

// Goes through the routine table with both space names in one comma-separated string, unlike the
// direct calls above. The way back from Q must return to 30 degrees, which checks the two
// directions against each other.
TEST(Transf_X_Space, TheCommandsReachItByName) {
    Fixture f("xs_cmd");
    Spectrel_Params& st = f.s.st;
    Patterns(f, {30.0f});
    st.wavelength.assign(1, 1.5406);
    Call(f.s, "transf_x_space", "2theta,q");
    // Q = 4 pi sin(15 deg) / 1.5406.
    EXPECT_NEAR(st.X[0][0], 4 * M_PI * std::sin(15 * M_PI / 180) / 1.5406, 2e-6);
    EXPECT_EQ(st.x_legend, "Q (\u00C5-1)");
    Call(f.s, "transf_x_space", "q,2theta");
    EXPECT_NEAR(st.X[0][0], 30.0, 1e-4);
    EXPECT_EQ(st.x_legend, "2 Theta (deg.)");
}

// ---------------------------------------------------------------- profile rows

struct Profile {
    std::vector<float> x{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<float> obs{0, 50, 100, 20, 30, 40, 10, 60, 70, 80};  // range 100, base -5
    // Copied from obs when the object is built. Later changes to obs do not reach it, so a test
    // that wants a zero difference at a changed point must set both.
    std::vector<float> calc = obs;
    std::vector<float> ticks{1.5f, 3.5f, 5.5f};
    // The phase of each tick, index by index with ticks; it decides the row in which the tick is
    // drawn.
    std::vector<int> phases{1, 2, 2};
};

// Fills the slots in the order that position_y3y4 expects: observed, calculated, difference,
// ticks. The 123 and 7 are marks that no computed row equals, so a test can tell whether a row was
// written. The window runs from -1 to 10 because a point lying on a limit is not counted, and 0
// and 9 must count. Tests that need another window or excluded regions set them after this call.
void Load(Fixture& f, const Profile& p, int nb_phases) {
    Spectrel_Params& st = f.s.st;
    std::vector<float> diff(p.x.size(), 123.0f);
    Set_Slot(f.s, 1, p.x, p.obs), Set_Slot(f.s, 2, p.x, p.calc), Set_Slot(f.s, 3, p.x, diff);
    Set_Slot(f.s, 4, p.ticks, std::vector<float>(p.ticks.size(), 7.0f));
    st.H_ref.assign(p.ticks.size(), Reflection{});
    for (std::size_t j = 0; j < p.ticks.size(); ++j) st.H_ref[j].phase = p.phases[j];
    st.nb_patterns = 4, st.prf_nb_phases = nb_phases;
    st.Xmin = -1, st.Xmax = 10;
}

TEST(Position_Y3Y4, TickRowsAndTheDifferenceLevel) {
    struct Case {
        const char* name;
        int nb_phases;
        double interval;
        bool gr, sxtal;
        std::vector<float> ticks;
        float level;
        double shift = 20;
    };
    // base - 1.2 range / 20 = -11 (0.06 range below base); the next rows
    // 1.2 p interval range / 20 below base; the level interval (phases + 1)
    // range / 20 below base.
    const std::vector<Case> cases = {
        {"one phase", 1, 1, false, false, {-11, -11, -11}, -15},
        {"two phases", 2, 1, false, false, {-11, -17, -17}, -20},
        {"interval 2", 2, 2, false, false, {-11, -29, -29}, -35},
        {"G(r), three phases", 3, 1, true, false, {-11, -11, -11}, -25},
        {"single crystal", 1, 1, false, true, {7, 7, 7}, -15},
        {"no tics shift read", 1, 1, false, false, {-11, -11, -11}, -15, 0},  // as 20, not a division by 0
    };
    for (const Case& c : cases) {
        Fixture f("rows");
        Spectrel_Params& st = f.s.st;
        Profile p;
        // The default ticks belong to phases 1 and 2, so a one-phase profile needs its own list.
        if (c.nb_phases == 1) p.phases = {1, 1, 1};
        Load(f, p, c.nb_phases);
        // prf_tics[0] is the divisor of the range, 20 in the formulas above, and prf_tics[1] is
        // the interval between rows.
        st.prf_tics[0] = c.shift, st.prf_tics[1] = c.interval, st.distance_prf = c.gr, st.single_crystal_prf = c.sxtal;
        Call(f.s, "position_y3y4");
        for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(st.Y[3][j], c.ticks[j], 1e-4) << c.name << " tick " << j;
        // Observed = calculated: the difference is the line at the level.
        for (float v : st.Y[2]) EXPECT_NEAR(v, c.level, 1e-4) << c.name;
        EXPECT_EQ(f.s.plot.zero_difference_offset, 0.0);
    }
}

TEST(Position_Y3Y4, TheDifferenceHangsFromItsLevel) {
    Fixture f("rows_diff");
    Spectrel_Params& st = f.s.st;
    Profile p;
    p.phases = {1, 1, 1};
    // Differences +2 and -2 at two points, 0 elsewhere: mean 0, deviation
    // 2, so the curve's top (+2) sits at the level -15.
    p.calc[3] = p.obs[3] - 2, p.calc[7] = p.obs[7] + 2;
    Load(f, p, 1);
    position_y3y4(f.s);
    // The differences keep their own scale and are only moved: +2 lands on -15, 0 on -17 and -2 on
    // -19. The line of zero difference thus lies below the level by the height of the top.
    EXPECT_NEAR(st.Y[2][3], -15.0, 1e-3);
    EXPECT_NEAR(st.Y[2][7], -19.0, 1e-3);
    EXPECT_NEAR(st.Y[2][0], -17.0, 1e-3);
}

TEST(Position_Y3Y4, ExcludedPointsAndTheWindowLimitsDoNotCount) {
    Fixture f("rows_excl");
    Spectrel_Params& st = f.s.st;
    Profile p;
    p.phases = {1, 1, 1};
    // Either of these two points would spoil the scale if it counted. With 5000 included the range
    // would be 5000, and the first row would lie 300 below the base instead of 6.
    p.obs[1] = p.calc[1] = 5000;   // in an excluded region
    p.obs[9] = p.calc[9] = -5000;  // on the window's upper limit
    p.obs[0] = p.calc[0] = 0;
    Load(f, p, 1);
    // Set after Load, which writes its own window. The point at x = 1 falls inside 0.5 to 1.5, and
    // the one at x = 9 is exactly on Xmax.
    st.excluded = {{0.5, 1.5}}, st.nb_excluded = 1;
    st.Xmax = 9;
    position_y3y4(f.s);
    // Still range 100 (0 to 100), base -5.
    EXPECT_NEAR(st.Y[3][0], -11.0, 1e-4);
    EXPECT_NEAR(st.Y[2][4], -15.0, 1e-4);
}

// Without a point in the window there is no minimum or maximum to build a range from. The rows
// must keep the marks written by Load rather than take on infinite or undefined values.
TEST(Position_Y3Y4, NoPointInTheWindowLeavesTheRowsWhereTheyWere) {
    Fixture f("rows_none");
    Spectrel_Params& st = f.s.st;
    Profile p;
    Load(f, p, 1);
    st.Xmin = 100, st.Xmax = 200;
    position_y3y4(f.s);
    EXPECT_EQ(st.Y[2], std::vector<float>(10, 123.0f));
    EXPECT_EQ(st.Y[3], std::vector<float>(3, 7.0f));
    for (float v : st.Y[2]) EXPECT_TRUE(std::isfinite(v));
}

// ---------------------------------------------------------------- shifts

TEST(Shifts, StaggeredOffsetAndTheTopInTheWindow) {
    Fixture f("shifts");
    Spectrel_Params& st = f.s.st;
    Patterns(f, {1, 2, 3}, 3);
    // Pattern p moves by (p - 1) steps: the first stays at 1, the second goes to 101 and the third
    // to 201.
    shift_calc(f.s, "Y", 100);
    EXPECT_EQ(st.Y[0], (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(st.Y[1], (std::vector<float>{101, 101, 101}));
    EXPECT_EQ(st.Y[2], (std::vector<float>{201, 201, 201}));
    st.trace_pattern[1] = false;  // pattern 2 hidden: 3 still moves by 2 steps
    // Pattern 3 goes from 201 back to 1, two steps of -100. The multiple comes from the pattern's
    // number, not from the count of patterns drawn, so hiding one does not close the gap.
    shift_calc(f.s, "Y", -100);
    EXPECT_EQ(st.Y[1], (std::vector<float>{101, 101, 101}));
    EXPECT_EQ(st.Y[2], (std::vector<float>{1, 1, 1}));
    shift_calc(f.s, "x", 5);  // no such axis
    EXPECT_EQ(st.X[2], (std::vector<float>{1, 2, 3}));
    // An offset moves just the pattern named, by the whole amount and without the (p - 1) factor:
    // 1 - 0.05 = 0.95.
    offset_calc(f.s, "X", -0.05f, 2);  // hidden or not
    EXPECT_FLOAT_EQ(st.X[1][0], 0.95f);
    EXPECT_FLOAT_EQ(st.X[1][2], 2.95f);

    // The stored steps and offsets through the names the commands use.
    st.x_shift = 1, st.x_offset = 10;
    st.trace_pattern[1] = true;
    Call(f.s, "shift_calc", "X");
    EXPECT_FLOAT_EQ(st.X[2][0], 3.0f);
    Call(f.s, "offset_calc", "X");  // the last loaded pattern
    EXPECT_FLOAT_EQ(st.X[2][0], 13.0f);
    st.pattern_y_offset = {0, 0.5, 0};
    Call(f.s, "offset_calc", "Y,2");
    EXPECT_FLOAT_EQ(st.Y[1][0], 101.5f);

    // The search relies on ascending x and ends at the first point beyond Xmax. The last point, at
    // 0.5 with the highest y, is out of order on purpose: for the window 0.1 to 0.9 the search
    // already ends at x = 1 and never reaches it. An empty result is nullopt, not 0, since 0 could
    // be a real maximum.
    Set_Slot(f.s, 1, {1, 2, 3, 4, 5, 0.5f}, {10, 20, 50, 30, 40, 99});
    st.Xmin = 2, st.Xmax = 4;
    EXPECT_EQ(get_ymax_zoom(st, 1), 50.0f);
    st.Xmin = 4, st.Xmax = 4.5;  // a point on a limit counts; past the end stops
    EXPECT_EQ(get_ymax_zoom(st, 1), 30.0f);
    st.Xmin = 0.1f, st.Xmax = 0.9f;  // only the last point lies inside, past a point beyond the window
    EXPECT_EQ(get_ymax_zoom(st, 1), std::nullopt);
    st.Xmin = 10, st.Xmax = 20;
    EXPECT_EQ(get_ymax_zoom(st, 1), std::nullopt);
}

// ---------------------------------------------------------------- splines and sort

TEST(Splines, ALineExactlyKnotsAndCoincidingKnots) {
    const std::vector<float> x{0, 1, 2.5f, 4, 7}, y{1, 3, 6, 9, 15};  // y = 2x + 1
    // Filled with 9 so that zeros afterwards can only come from derivee_seconde. Its result must
    // be computed before splint and derivee_premiere, which take it as input.
    std::vector<float> y2(5, 9.0f), dy(5);
    derivee_seconde(x, y, 5, y2);
    for (float v : y2) EXPECT_NEAR(v, 0.0f, 1e-6);
    // -2 and 9 lie outside the knots. There the curve of the end interval is carried on, which for
    // this line gives -3 and 19.
    for (float xv : {-2.0f, 0.3f, 3.3f, 6.9f, 9.0f}) {
        float yv = 0;
        splint(x, y, 5, y2, xv, yv);
        EXPECT_NEAR(yv, 2 * xv + 1, 1e-5) << xv;
    }
    float at_knot = 0;
    splint(x, y, 5, y2, 2.5f, at_knot);
    EXPECT_FLOAT_EQ(at_knot, 6.0f);
    derivee_premiere(x, y, 5, dy, y2);
    for (float v : dy) EXPECT_NEAR(v, 2.0f, 1e-5);
    float yv = 0;
    // Needs no second derivatives from the caller, unlike splint: 2 * 5.5 + 1 = 12.
    interpolation_cubic_spline(x, y, 5, 5.5f, yv);
    EXPECT_NEAR(yv, 12.0f, 1e-5);

    // Knots closer than 1.0e-6 around xv: the value is left as it was.
    const std::vector<float> xs{0, 1, 1 + 5e-7f}, ys{0, 1, 2}, y2s{0, 0, 0};
    float kept = -7;
    // There is no return value to signal the skipped case, so a caller has to give the output
    // variable a meaningful value beforehand.
    splint(xs, ys, 3, y2s, 1.5f, kept);
    EXPECT_EQ(kept, -7.0f);
}

// A constant must stay the same up to both ends, where a point has fewer neighbours on one side.
TEST(Splines, SmoothingOfAConstantAndOfASpike) {
    std::vector<float> c(12, 4.0f);
    smoothing_proc(c, 12, 1);
    for (float v : c) EXPECT_NEAR(v, 4.0f, 1e-5);
    std::vector<float> y(20, 0.0f);
    y[9] = 32;
    smoothing_proc(y, 20, 1);
    // One pass spreads the 32 over three points on each side with weights 1, 5, 10, 0, 10, 5, 1
    // over 32. They add up to 1, so the sum stays 32, and the point itself has weight 0, which is
    // why the spike's own place drops to 0.
    const std::vector<float> want{1, 5, 10, 0, 10, 5, 1};
    for (int k = -3; k <= 3; ++k) EXPECT_NEAR(y[std::size_t(9 + k)], want[std::size_t(k + 3)], 1e-5) << k;
    // Indices 0 to 5 lie more than three points away from the spike at 9 and must receive nothing.
    EXPECT_EQ(std::accumulate(y.begin(), y.begin() + 6, 0.0f), 0.0f);
    std::vector<float> short_one{1, 9, 1};
    // Three points are too few for three neighbours on each side, so the data come back as they
    // were.
    smoothing_proc(short_one, 3, 2);
    EXPECT_EQ(short_one, (std::vector<float>{1, 9, 1}));
}

// Orders the keys upwards and applies the same moves to the values and to whichever companions are
// given: labels, integers and floats.
TEST(Splines, SortWithCompanionsKeepsEqualKeysInOrder) {
    std::vector<float> key{3, 1, 2}, values{10, 20, 30};
    std::vector<std::string> labels{"a", "b", "c"};
    classement_par_ordre_croissant(key, values, 3, labels);
    EXPECT_EQ(key, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(values, (std::vector<float>{20, 30, 10}));
    EXPECT_EQ(labels, (std::vector<std::string>{"b", "c", "a"}));

    // Many equal keys: each group keeps the order it came in, and both
    // companions follow.
    const int n = 2000;
    std::vector<float> k(n), v(n), r(n);
    std::vector<int> i(n);
    // v, i and r all encode the starting index j, so each row can be traced after the sort. For
    // example j = 3 has the key 1997 % 7 = 2.
    for (int j = 0; j < n; ++j) k[std::size_t(j)] = float((n - j) % 7), v[std::size_t(j)] = float(j), i[std::size_t(j)] = j, r[std::size_t(j)] = -float(j);
    // The empty braces mean that there are no labels to move.
    classement_par_ordre_croissant(k, v, n, {}, std::span<int>(i), std::span<float>(r));
    for (int j = 1; j < n; ++j) {
        const std::size_t a = std::size_t(j - 1), b = std::size_t(j);
        ASSERT_LE(k[a], k[b]);
        if (k[a] == k[b]) {
            ASSERT_LT(v[a], v[b]) << j;
        }
    }
    // The key is worked out again from the index kept in v. This catches a companion left behind
    // and also a key separated from its row.
    for (int j = 0; j < n; ++j) {
        ASSERT_EQ(i[std::size_t(j)], int(v[std::size_t(j)]));
        ASSERT_EQ(r[std::size_t(j)], -v[std::size_t(j)]);
        ASSERT_EQ(k[std::size_t(j)], float((n - int(v[std::size_t(j)])) % 7));
    }
}

// ---------------------------------------------------------------- small services

TEST(Small_Services, SelectedReflectionsCollectedInTheExtraSlot) {
    for (bool allowed : {true, false}) {
        Fixture f("hkl_sel");
        Spectrel_Params& st = f.s.st;
        Set_Slot(f.s, 1, {1, 2, 3, 4}, {10, 20, 30, 40});
        // With one pattern loaded, the collected points go to slot 2, the first after the loaded
        // ones. room_for_calc decides whether that slot may be used.
        st.nb_patterns = 1, st.current_pattern = 1, st.room_for_calc = allowed, st.calc_curve = false;
        st.MIC_pattern.assign(2, Pattern_Features{});
        st.MIC_pattern[0] = {0x00ff00, 3, 1.5f, 2, 4};
        st.MIC_pattern[1].pen_width = 7;
        int counter = 0;
        // Points are numbered from 1 and appended in the order they are picked, not sorted by x.
        // The counter is passed by reference and also advances when there is no room for the
        // points.
        for (int point : {2, 4, 1}) create_selected_hkl_file(f.s, point, counter);
        EXPECT_EQ(counter, 3);
        EXPECT_EQ(st.calc_curve, allowed);
        if (allowed) {
            EXPECT_EQ(st.X[1], (std::vector<float>{2, 4, 1}));
            EXPECT_EQ(st.Y[1], (std::vector<float>{20, 40, 10}));
            // The collected points take the second and third features from the current pattern,
            // get 255 and 0 as their first and fourth, and keep the slot's own pen width of 7.
            EXPECT_EQ(st.MIC_pattern[1], (Pattern_Features{255, 3, 1.5f, 0, 7}));
        } else {
            EXPECT_TRUE(st.X.size() < 2 || st.X[1].empty());
        }
    }
    const double t = get_time();
    // Seconds of the day, so the value starts again from 0 and stays below 24 * 3600.
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 86400.0);
}

// The folder holds near misses for *.dat: B.DAT differs in case, notes.dat.txt has the extension
// in the middle, and folder.dat is a directory. The directory x is there to show that typed text
// is not run, because "rm -rf x" would remove it.
struct Buffer : Fixture {
    explicit Buffer(const char* name) : Fixture(name) {
        s.st.working_directory = dir.string() + "/";
        for (const char* n : {"c.dat", "a.dat", "B.DAT", "d.xy", "notes.dat.txt"}) Write(n, "1 2\n");
        std::filesystem::create_directory(dir / "x");
        std::filesystem::create_directory(dir / "folder.dat");
    }
    // Fakes a confirmed extension dialog, which hands its result back through buffer_extension and
    // file_read_ok. The pattern is captured by value because the handler runs after this function
    // has returned. The editor is faked too, so that only its call is recorded.
    void Typed(const std::string& pattern) {
        Fake("get_extension_box", [pattern](Session& ss, std::string_view) {
            ss.st.buffer_extension = pattern;
            ss.st.file_read_ok = true;
        });
        Fake("edition_fichier");
    }
};

TEST(Small_Services, BufferFileListsMatchingNamesWithoutCase) {
    Buffer f("buffer");
    f.Typed("*.dat");
    // Used in the order the boxes appear: Ok closes the message about the new file, and Yes to the
    // second leads to the edition_fichier call.
    f.kit.box_answers = {LTCX_UI::Answer::Ok, LTCX_UI::Answer::Yes};
    rw_control(f.s, 1001);  // "Create buffer file"
    // The names are sorted without regard to case; in plain byte order B.DAT would come first. The
    // file name is made from the typed text after "*.", here "dat".
    EXPECT_EQ(Testing::Slurp(f.dir / "data_dat.buf"), "a.dat\nB.DAT\nc.dat\n");
    const auto boxes = f.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_THAT(boxes[0], HasSubstr("data.buf buffer file has been created (   3 with files extension = *.dat)."));
    EXPECT_THAT(boxes[1], HasSubstr("Edit buffer file ?"));
    ASSERT_EQ(f.calls.size(), 2u);
    EXPECT_EQ(f.calls[1], "edition_fichier(" + (f.dir / "data_dat.buf").string() + ")");
}

TEST(Small_Services, BufferFileRunsNothingThatIsTyped) {
    // A name that holds the whole typed text is the only one that matches
    // it; the text itself is never run.
    {
        Buffer f("buffer_literal");
        f.Write("z.dat; rm -rf x", "1 2\n");
        f.Typed("*.dat; rm -rf x");
        Call(f.s, "create_buffer_file");
        EXPECT_TRUE(std::filesystem::is_directory(f.dir / "x"));
        EXPECT_EQ(Testing::Slurp(f.dir / "data_dat; rm -rf x.buf"), "z.dat; rm -rf x\n");
        EXPECT_THAT(f.Boxes()[0], HasSubstr("(   1 with files extension = *.dat; rm -rf x)."));
    }
    for (const char* typed : {"*.dat; rm -rf x", "$(touch y)", "*.$(touch y)", "*.xyz"}) {
        Buffer f("buffer_unsafe");
        // Comparing with a std::string compares the characters; two const char* would be compared
        // by address. d.xy does not match *.xyz, so the old list would be wrong if it stayed.
        if (typed == std::string("*.xyz")) f.Write("data_xyz.buf", "old.xyz\n");  // a stale list goes too
        f.Typed(typed);
        Call(f.s, "create_buffer_file");
        EXPECT_TRUE(std::filesystem::is_directory(f.dir / "x")) << typed;
        EXPECT_FALSE(std::filesystem::exists(f.dir / "y")) << typed;
        // The process may run in another folder than the fixture's, so both places are checked.
        EXPECT_FALSE(std::filesystem::exists("y")) << typed;
        // No name matches the whole pattern: the message, and no buffer file.
        const auto boxes = f.Boxes();
        ASSERT_EQ(boxes.size(), 1u) << typed;
        EXPECT_THAT(boxes[0], HasSubstr(std::string("no data file with ") + typed + " extension in the current folder !"));
        for (const auto& e : std::filesystem::directory_iterator(f.dir))
            EXPECT_NE(e.path().extension(), ".buf") << typed;
    }
    // A pattern that would name a buffer file in another folder is refused.
    Buffer f("buffer_sep");
    // Put after "data_", this text would lead out of the fixture's folder to escape.buf in its
    // parent, which is where the next check looks.
    f.Typed("*.dat/../../escape");
    Call(f.s, "create_buffer_file");
    EXPECT_FALSE(std::filesystem::exists(f.dir.parent_path() / "escape.buf"));
    ASSERT_EQ(f.Boxes().size(), 1u);
    EXPECT_THAT(f.Boxes()[0], HasSubstr("not a file extension"));
    // A cancelled dialog: nothing at all.
    Buffer g("buffer_cancel");
    // A dialog that returns without setting anything counts as cancelled.
    g.Fake("get_extension_box");
    Call(g.s, "create_buffer_file");
    EXPECT_TRUE(g.Boxes().empty());
}

TEST(Small_Services, BlankLinesRemovedIntoACopy) {
    struct Case {
        const char *name, *text, *copy, *expected;
    };
    const std::string long_line(600, 'z');
    // Trailing spaces are cut from kept lines too, so "2   " becomes "2". A line that holds only a
    // tab is not taken as blank. The line ending of the source (LF, CR LF or CR alone) is kept,
    // and a last line without one gets it.
    const std::vector<Case> cases = {
        {"scan.dat", "1\n\n2   \n   \n3\n4\n\n5\n6\n7\n", "scan_noemptylines.dat", "1\n2\n3\n4\n5\n6\n7\n"},
        {"noext", "a\n\t\n\nb", "noext_noemptylines", "a\n\t\nb\n"},
        {"crlf.txt", "a \r\n\r\n  \r\nb\r\n", "crlf_noemptylines.txt", "a\r\nb\r\n"},
        {"mac.txt", "a \r\r  \rb\r", "mac_noemptylines.txt", "a\rb\r"},
    };
    for (const Case& c : cases) {
        Fixture f("blank");
        const std::string path = f.Write(c.name, c.text);
        f.kit.file_choices = {{true, path}};
        rw_control(f.s, 1009);  // "Remove blank lines in a file"
        EXPECT_EQ(Testing::Slurp(f.dir / c.copy), c.expected) << c.name;
        // The source file must keep its text to the byte; only the copy is changed.
        EXPECT_EQ(Testing::Slurp(path), c.text) << c.name;
        ASSERT_EQ(f.Boxes().size(), 1u);
        EXPECT_THAT(f.Boxes()[0], HasSubstr(c.copy + std::string(" has been created (all empty lines have been removed).")));
    }
    // A dot in a folder's name is not the file's extension; long lines
    // are copied whole.
    Fixture f("blank_dir");
    // Searching the whole path for the last dot would find the one in "run.2" and put the suffix
    // into the folder's name.
    std::filesystem::create_directory(f.dir / "run.2");
    const std::string path = f.Write("run.2/scan", long_line + "\n\n");
    f.kit.file_choices = {{true, path}};
    Call(f.s, "remove_empty_lines");
    EXPECT_EQ(Testing::Slurp(f.dir / "run.2" / "scan_noemptylines"), long_line + "\n");
    // A file that is not there, or a cancelled selector: nothing.
    Fixture g("blank_none");
    // One entry for each of the two calls below: a file chosen but missing, then a cancelled
    // selector.
    g.kit.file_choices = {{true, (g.dir / "missing.dat").string()}, {false, ""}};
    Call(g.s, "remove_empty_lines");
    Call(g.s, "remove_empty_lines");
    EXPECT_TRUE(g.Boxes().empty());
    EXPECT_TRUE(std::filesystem::is_empty(g.dir) || !std::filesystem::exists(g.dir / "missing_noemptylines.dat"));
}

}  // namespace
}  // namespace Spectrel
