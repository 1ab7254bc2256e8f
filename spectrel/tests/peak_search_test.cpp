// The automatic peak and background search, the background picked or
// found and subtracted, and the threshold dialogs of the searches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>

#include "spectrel/calc/calc.hpp"
#include "spectrel/calc/peak_search.hpp"
#include "spectrel/dialogs/plot_values.hpp"
#include "spectrel/mouse/mouse_state.hpp"
#include "spectrel/rendering/plot_state.hpp"
#include "spectrel/tests/fixture.hpp"
#include "spectrel/tests/form_answer.hpp"

namespace Spectrel {
namespace {

using Testing::Answer;
using Testing::Boxed;
using Testing::Fixture;

// A pseudo-Voigt of unit area.
double Pseudo_Voigt(double x, double x0, double fwhm, double eta) {
    // Distance from the centre in units of the full width. At d = 0.5 the Gaussian factor exp(-ln
    // 2) and the Lorentzian factor 1 / (1 + 1) are both one half, so the mix has the width fwhm
    // whatever eta is.
    const double d = (x - x0) / fwhm;
    const double g = 2.0 * std::sqrt(std::log(2.0) / std::numbers::pi) / fwhm * std::exp(-4.0 * std::log(2.0) * d * d);
    const double l = 2.0 / (std::numbers::pi * fwhm) / (1.0 + 4.0 * d * d);
    // Both shapes have area one and the weights add up to one, so the factor put before this
    // function is the peak's area, not its height.
    return eta * l + (1.0 - eta) * g;
}

// The sampled data are float, as the search takes them; the true positions stay double for the
// comparison with what was found.
struct Pattern {
    std::vector<float> x, y;
    std::vector<double> positions;
};

// Five peaks with Caglioti widths on a sloping background, from 10 to 90
// degrees; Poisson noise from a fixed seed when asked.
Pattern Synthetic(double step, bool noisy) {
    Pattern p;
    p.positions = {22.3, 35.7, 48.1, 61.9, 77.4};
    const double areas[5] = {300, 180, 250, 120, 200};
    // A generator written out here with a fixed start gives the same noise on every run and
    // platform. The product wraps modulo 2^64, which is well defined for an unsigned type; the
    // upper 53 bits divided by 2^53 give a value from 0 up to but not including 1.
    std::uint64_t state = 12345;
    auto uniform = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    };
    // x is summed in double and cast to float on storing, so float rounding does not build up. The
    // 1e-9 keeps the end point in spite of the summed error: a step of 0.02 gives 4001 points.
    for (double x = 10.0; x <= 90.0 + 1e-9; x += step) {
        double y = 80.0 + 0.4 * (x - 10.0);
        for (int k = 0; k < 5; ++k) {
            // Dividing by 360 instead of 180 turns the scattering angle into half of it in
            // radians, the angle the width formula needs.
            const double t = std::tan(p.positions[std::size_t(k)] * std::numbers::pi / 360.0);
            // The quadratic has its minimum at t = 0.25, where it is 0.01875, so the root is
            // always real. The widths run from about 0.137 at 22.3 to 0.158 at 77.4 degrees, some
            // seven steps of 0.02.
            const double fwhm = std::sqrt(0.02 * t * t - 0.01 * t + 0.02);
            y += areas[k] * Pseudo_Voigt(x, p.positions[std::size_t(k)], fwhm, 0.3);
        }
        if (noisy) {
            // Poisson counts by the normal approximation (the rates are large).
            const double u1 = std::max(uniform(), 1e-300), u2 = uniform();
            // Box-Muller: two uniform numbers make one normal deviate, scaled by the root of the
            // noise-free rate. The floor of 1e-300 on u1 keeps the logarithm finite when the
            // generator gives 0.
            y += std::sqrt(y) * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
        }
        p.x.push_back(float(x));
        p.y.push_back(float(y));
    }
    return p;
}

// Every true position found within one step, and nothing else.
void Expect_Peaks(const Search_Found& f, const std::vector<double>& truth, double step) {
    // The sizes must agree before the loop indexes f.position. A failed ASSERT leaves just this
    // helper; the calling test runs on.
    ASSERT_EQ(f.position.size(), truth.size());
    for (std::size_t k = 0; k < truth.size(); ++k) EXPECT_NEAR(f.position[k], truth[k], step) << k;
}

TEST(Peak_Search, FindsTheFivePeaksOfTheSyntheticPatternAndBackgroundBelowTheData) {
    // Kept beside the noisy pattern because the background points are judged against the
    // noise-free curve in both passes.
    const Pattern clean = Synthetic(0.02, false);
    for (const bool noisy : {false, true}) {
        const Pattern p = Synthetic(0.02, noisy);
        Search_Settings c;
        // Noisy data get more smoothing and thresholds of their own; the noise-free pass runs on
        // the defaults of Search_Settings.
        if (noisy) c.smoothing = 10, c.peak_threshold = 0.05f, c.shoulder_threshold = 10.0f;
        Search_Work w;
        Search_Found f;
        Search_Peaks_Kernel(p.x, p.y, c, false, w, f);
        SCOPED_TRACE(noisy ? "noisy" : "noise-free");
        ASSERT_TRUE(f.enough_background);
        Expect_Peaks(f, p.positions, 0.02);
        // sqrt(4001) = 63.25 intervals: at most 63 points, each under the
        // data near it and ascending.
        EXPECT_LE(f.bg_x.size(), 63u);
        EXPECT_GE(f.bg_x.size(), 10u);
        for (std::size_t k = 0; k < f.bg_x.size(); ++k) {
            // Under the noise-free data at the point (the peaks' tails
            // included) and over the true background, within the noise.
            const std::size_t i = std::size_t(std::lround((f.bg_x[k] - 10.0) / 0.02));
            // Three standard deviations of the counts, about 27 where the rate is 80. Without
            // noise a small fixed margin is enough for rounding and the search's own smoothing.
            const double noise = noisy ? 3.0 * std::sqrt(clean.y[i]) : 0.05;
            EXPECT_LT(f.bg_y[k], clean.y[i] + noise) << f.bg_x[k];
            EXPECT_GT(f.bg_y[k], 80.0 + 0.4 * (f.bg_x[k] - 10.0) - noise);
            if (k > 0) {
                EXPECT_GT(f.bg_x[k], f.bg_x[k - 1]);
            }
        }
        // The intensity found is the height with the background still in it; Prepare_Cw_Job takes
        // the difference later.
        for (std::size_t k = 0; k < f.position.size(); ++k) EXPECT_GT(f.intensity[k], f.background[k]);
    }
}

// Two Cu lines 0.1 degree apart: sin(20.05)/sin(20.00) = 1.00240, within
// 0.005 of 1.0025; the second goes when its net height is half the first's.
TEST(Peak_Search, DropsTheKalpha2CompanionOfADoubletOnlyAtTheHalfRatio) {
    // The third case has the half ratio but kind 1, and both lines stay: the ratio alone does not
    // drop a companion, the kind must ask for it as well.
    struct Case {
        double ratio;
        int kind;
        std::size_t kept;
    } cases[] = {{0.5, 2, 1}, {0.8, 2, 2}, {0.5, 1, 2}};
    for (const Case& cs : cases) {
        std::vector<float> x, y;
        // Each line is about 0.02 wide at half height, ten steps, and the two are 0.1 apart, so
        // they do not overlap and their net heights are the 1000 and 1000 * ratio put in.
        for (double t = 39.0; t <= 41.0 + 1e-9; t += 0.002) {
            x.push_back(float(t));
            y.push_back(float(20.0 + 1000.0 * std::exp(-std::pow((t - 40.0) / 0.012, 2)) +
                              1000.0 * cs.ratio * std::exp(-std::pow((t - 40.1) / 0.012, 2))));
        }
        Search_Settings c;
        c.kind = cs.kind;
        Search_Work w;
        Search_Found f;
        Search_Peaks_Kernel(x, y, c, false, w, f);
        SCOPED_TRACE(cs.ratio);
        ASSERT_EQ(f.position.size(), cs.kept);
        EXPECT_NEAR(f.position[0], 40.0, 0.002);
    }
    // These two checks call nothing in the program. They hold the arithmetic behind the doublet:
    // the ratio of the two wavelengths, and the ratio of the sines at half of 40.1 and 40.0
    // degrees, which Bragg's law makes equal for one lattice spacing.
    EXPECT_NEAR(1.54439 / 1.540598, 1.00246, 1e-5);
    EXPECT_LT(std::fabs(std::sin(20.05 * std::numbers::pi / 180) / std::sin(20.0 * std::numbers::pi / 180) - 1.0025),
              0.005);
}

// A decay without a maximum, as at the low angles of many patterns.
float Decay(float x) { return 50.0f + 500.0f * std::exp(-(x - 10.0f) / 5.0f); }

TEST(Peak_Search, DecayAndShortRangesFindNoPeak) {
    std::vector<float> x, y;
    // x must be appended first, since Decay reads x.back(). The curve falls all the way from 550
    // at x = 10, so it has no maximum inside the range.
    for (int i = 0; i < 100; ++i) x.push_back(10.0f + 0.5f * float(i)), y.push_back(Decay(x.back()));
    Search_Settings c;
    Search_Work w;
    Search_Found f;
    Search_Peaks_Kernel(x, y, c, false, w, f);
    EXPECT_TRUE(f.enough_background);
    EXPECT_TRUE(f.position.empty());
    // Four points have no background to find, and no crash.
    Search_Peaks_Kernel(std::span<const float>(x).first(4), std::span<const float>(y).first(4), c, false, w, f);
    // f still holds the earlier search, whose flag was true, so this also shows that the kernel
    // sets the flag anew on each call.
    EXPECT_FALSE(f.enough_background);
}

// The fitter's background: two end points up to ten found, the lowest of
// each whole block of five beyond, never more than 100.
TEST(Peak_Search, PreparedJobTakesTheBackgroundBlocksAndTheNetIntensities) {
    // Beyond ten points the count is the number of whole blocks: 11 gives 2 with one point left
    // over, 17 gives 3 with two left over, and 700 would give 140 but stops at 100.
    struct Case {
        int nbg;
        std::size_t expected;
    } cases[] = {{10, 2}, {11, 2}, {17, 3}, {700, 100}};
    for (const Case& cs : cases) {
        Search_Found f;
        // Heights are 100 except for 50 at each index with remainder 3 modulo 5, so the lowest
        // point of the first block is at x = 3 and can be told from its neighbours.
        for (int i = 0; i < cs.nbg; ++i) f.bg_x.push_back(float(i)), f.bg_y.push_back(float(100 - (i % 5 == 3 ? 50 : 0)));
        f.position = {5.0f}, f.intensity = {300.0f}, f.background = {60.0f};
        Prepared_Cw_Job job;
        Prepare_Cw_Job(job, f, 1.0f, 9.0f, 1);
        SCOPED_TRACE(cs.nbg);
        ASSERT_EQ(job.bg_pos.size(), cs.expected);
        if (cs.nbg > 10) {
            EXPECT_EQ(job.bg_pos[0], 3.0f);
            EXPECT_EQ(job.bg_height[0], 50.0f);
        } else {
            EXPECT_EQ(job.bg_pos[1], float(cs.nbg - 1));
        }
        ASSERT_EQ(job.peaks.size(), 1u);
        // The job gets the net intensity, 300 - 60.
        EXPECT_EQ(job.peaks[0].intensity, 240.0f);
        EXPECT_EQ(job.peaks[0].intensity_code, 1);
        EXPECT_EQ(job.fit_mode, 2);
        EXPECT_FLOAT_EQ(job.params[3], 0.2f);
    }
    Search_Found f;
    f.bg_x = {1, 9}, f.bg_y = {1, 1};
    Prepared_Cw_Job job;
    // The last argument chooses the radiation set-up: 1 above gave fit mode 2, while 4 gives fit
    // mode 1 and a second wavelength in the ratio checked below. No peaks are needed for this.
    Prepare_Cw_Job(job, f, 1.0f, 9.0f, 4);
    EXPECT_EQ(job.fit_mode, 1);
    EXPECT_DOUBLE_EQ(job.lambda2 / job.lambda1, 1.79285 / 1.78892);
    EXPECT_FLOAT_EQ(job.params[0], 0.5f);
}

// The synthetic pattern loaded as the current one, its whole range framed.
void Load(Fixture& f, const Pattern& p) {
    Spectrel_Params& st = f.s.st;
    st.X = {p.x}, st.Y = {p.y};
    st.nb_patterns = 1, st.nb_plotted = 1, st.current_pattern = 1;
    st.trace_pattern = {true};
    st.data_file.resize(1);
    // The two names differ on purpose: the header of peak.aps shows the short one, that of
    // background.xy the full path.
    st.data_file[0].file_name = "synthetic.xy", st.data_file[0].path_name = (f.dir / "synthetic.xy").string();
    st.data_file[0].format = 10;
    st.working_directory = f.dir.string();
    f.s.plot.x_first_grad = 10, f.s.plot.x_last_grad = 90;
}

TEST(Peak_Search, SearchCommandWritesItsFilesThePeakPatternAndTheJob) {
    Fixture f("search_files");
    Load(f, Synthetic(0.02, false));
    f.s.st.peaks_shown = true;
    automatic_search(f.s);
    EXPECT_TRUE(Boxed(f, "  5 peaks have been found"));
    ASSERT_EQ(f.s.st.nb_patterns, 2);
    // data_file counts from 0 while X_Of counts from 1, so index 1 here and X_Of(2) below are the
    // same added pattern.
    EXPECT_EQ(f.s.st.data_file[1].file_name, "peaks.aps");
    EXPECT_EQ(f.s.st.X_Of(2).size(), 5u);
    EXPECT_EQ(f.s.st.peak_list.size(), 5u);
    const std::string peaks = Testing::Slurp(f.dir / "peak.aps");
    // The first line has 14 characters and its newline is at index 14. Searching from 15 therefore
    // finds the end of the second line, and the + 1 takes that newline in.
    EXPECT_EQ(peaks.substr(0, peaks.find('\n', 15) + 1), "! synthetic.xy\n! peak_position   peak_intensity   background\n");
    const std::string bg = Testing::Slurp(f.dir / "background.xy");
    // rfind from position 0 can match just at the start, so this is a prefix test and the values
    // that follow are left open.
    EXPECT_EQ(bg.rfind("! Data file: " + (f.dir / "synthetic.xy").string() + "\n! Format:      10\n"
                       "! position      background_value\n", 0), 0u)
        << bg;
    const Search_Values& sv = Search_Of(f.s);
    EXPECT_TRUE(sv.job.ready);
    EXPECT_EQ(sv.fit_nb_peaks, 5);
    EXPECT_EQ(sv.job.ang_init, 10.0f);
    EXPECT_GE(sv.job.bg_pos.size(), 2u);
    EXPECT_EQ(f.s.plot.mouse.nb_selected_points, 5);
}

TEST(Peak_Search, PeakFreePatternSaysNoPeakAndBackgroundOnlyAddsThePoints) {
    Fixture f("search_decay");
    Pattern p;
    for (int i = 0; i <= 4000; ++i) p.x.push_back(10.0f + 0.02f * float(i)), p.y.push_back(Decay(p.x.back()));
    Load(f, p);
    f.s.st.peaks_shown = true;
    automatic_search(f.s);
    EXPECT_TRUE(Boxed(f, " ! No peak detected !"));
    // The search itself switches the peak display off when it finds none, which lets the second
    // call below run with backgr_shown alone.
    EXPECT_FALSE(f.s.st.peaks_shown);
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    // The background-only form: the points as one more pattern.
    f.s.st.backgr_shown = true;
    automatic_search(f.s);
    ASSERT_EQ(f.s.st.nb_patterns, 2);
    EXPECT_EQ(f.s.st.data_file[1].file_name, "background");
    EXPECT_EQ(f.s.st.pattern[1], (Pattern_Features{32768, 5, 3.0f, 1, 1}));
    EXPECT_EQ(f.s.plot.mouse.nb_background_points, int(f.s.st.X_Of(2).size()));
    // A framed range of three points: the message, nothing added.
    f.s.plot.x_first_grad = 10, f.s.plot.x_last_grad = 10.05;
    // Lowering the count is enough to discard the added background; its arrays may stay behind, as
    // the check below looks at the count.
    f.s.st.nb_patterns = 1;
    automatic_search(f.s);
    EXPECT_TRUE(Boxed(f, "! Not enough data points to determine correctly background points !"));
    EXPECT_EQ(f.s.st.nb_patterns, 1);
}

// ------------------------------------------------------------- background

TEST(Background, LinearAndSplineInterpolation) {
    const std::vector<float> bx = {10, 20}, by = {100, 200}, x = {5, 15, 20, 25};
    std::vector<float> out(4);
    Interpolate_Background(bx, by, 1, x, out);
    // Mode 1 interpolates between the points, 150 at x = 15, and holds the end values outside
    // them: 100 at x = 5 and 200 at x = 25.
    EXPECT_EQ(out, (std::vector<float>{100, 150, 200, 200}));
    // One point: a constant background.
    Interpolate_Background(std::span<const float>(bx).first(1), std::span<const float>(by).first(1), 1, x, out);
    EXPECT_EQ(out, (std::vector<float>{100, 100, 100, 100}));
    // Points on a line: the spline is that line, extended beyond the ends.
    const std::vector<float> lx = {10, 20, 30}, ly = {100, 200, 300};
    // Unlike mode 1, mode 2 goes on beyond the ends: x = 5 gives 50, not the first point's 100.
    Interpolate_Background(lx, ly, 2, x, out);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(out[i], 10.0f * x[i], 1e-3) << x[i];
}

// The pattern of slot 1 with sigma, the picked points in slot 2.
void Picked(Fixture& f, std::vector<float> x, std::vector<float> y) {
    Spectrel_Params& st = f.s.st;
    st.X = {{5, 15, 20, 25}, x}, st.Y = {{150, 150, 150, 150}, y};
    st.sigY = {{10, 10, 10, 10}, {}};
    st.sigma = {1, 0};
    st.sigma_arrays = true;
    st.nb_patterns = 2, st.nb_plotted = 2, st.current_pattern = 1;
    st.trace_pattern = {true, true};
    st.data_file.resize(2);
    // The count in the mouse state has to match the points in slot 2, and the cleared flag marks
    // them as picked by hand, not found by a search.
    f.s.plot.mouse.nb_background_points = int(x.size());
    st.backgr_from_search = false;
}

TEST(Background, SubtractionSortsThePickedPointsAndPropagatesSigma) {
    Fixture f("background_subtract");
    Fixture g("background_sorted");
    Picked(f, {10, 20}, {100, -100});
    Picked(g, {20, 10}, {-100, 100});
    for (Fixture* h : {&f, &g}) {
        // The form's answer must be queued before the call, which takes it while it runs.
        h->kit.form_steps.push_back(Answer(3741, {}, 3));
        remove_background_contribution(h->s);
        Spectrel_Params& st = h->s.st;
        ASSERT_TRUE(st.calc_curve);
        EXPECT_EQ(st.data_file[1].file_name, "background (linear interpol.)");
        // The line from (10, 100) to (20, -100) at x = 5, 15, 20 and 25. The interpolated
        // background replaces the picked points in slot 2, and the difference, 150 minus each
        // value, goes to slot 3.
        EXPECT_EQ(st.Y_Of(2), (std::vector<float>{100, 0, -100, -100}));
        EXPECT_EQ(st.data_file[2].file_name, "data - background");
        EXPECT_EQ(st.Y_Of(3), (std::vector<float>{50, 150, 250, 250}));
        // sqrt(10^2 + |background|): 14.142 over 100 and over -100.
        ASSERT_TRUE(st.sigma[2]);
        EXPECT_NEAR(st.sigY[2][0], std::sqrt(200.0), 1e-4);
        EXPECT_NEAR(st.sigY[2][3], std::sqrt(200.0), 1e-4);
        // The background is 0 here, so sigma stays as it was. At -100 the absolute value matters:
        // without it 10^2 - 100 would give a sigma of 0.
        EXPECT_NEAR(st.sigY[2][1], 10.0, 1e-5);
        EXPECT_EQ(h->s.plot.mouse.nb_background_points, 0);
        EXPECT_EQ(Calc_Of(h->s).calc_title, "data - background");
    }
}

TEST(Background, NoPointsAfterTheSearchIsRefusedAndExistingPointsAreKept) {
    Fixture f("background_none");
    Spectrel_Params& st = f.s.st;
    st.X = {{1, 2, 3}}, st.Y = {{1, 1, 1}};
    st.nb_patterns = 1, st.current_pattern = 1, st.trace_pattern = {true};
    st.data_file.resize(1);
    f.s.plot.x_first_grad = 0, f.s.plot.x_last_grad = 4;
    remove_background_contribution(f.s);
    EXPECT_TRUE(Boxed(f, " You have to select background points before !"));
    EXPECT_FALSE(st.calc_curve);
    // With points already there the selection does nothing.
    f.s.plot.mouse.nb_background_points = 2;
    // Forgets the calls recorded so far, so that a missing Form_Load speaks for the selection
    // alone.
    f.kit.calls.clear();
    background_points_selection(f.s);
    EXPECT_TRUE(f.kit.Calls_Named("Form_Load").empty());
}

// ----------------------------------------------------------- the dialogs

TEST(Search_Dialogs, PeakThresholdsNoisyDataDoubletsAndBadFields) {
    // Field 14 brings a set of its own, 0.05, 10 and 50 passes, but a shoulder typed in field 4
    // wins over its 10. Blank thresholds fall back to 0.02 and 2.0; 12 passes are not taken and
    // become 3, while 7 are kept. Fields 8, 10 and 11 set the kind and its wavelength, and text
    // that is no number refuses the dialog.
    struct Case {
        std::vector<std::pair<int, std::string>> edits;
        bool ok;
        double peak, shoulder;
        int passes, kind;
        double wavelength;
    } cases[] = {
        {{{14, "1"}}, true, 0.05, 10.0, 50, 1, 0.0},
        {{{4, "6.0"}, {14, "1"}}, true, 0.05, 6.0, 50, 1, 0.0},
        {{{13, "12"}, {8, "1"}}, true, 0.02, 2.0, 3, 2, 1.540598},
        {{{13, "7"}, {10, "1"}}, true, 0.02, 2.0, 7, 4, 1.79285},
        {{{2, ""}, {4, ""}, {11, "1"}}, true, 0.02, 2.0, 3, 5, 1.94002},
        {{{4, "abc"}}, false, 0.02, 2.0, 3, 1, 0.0},
    };
    for (const Case& cs : cases) {
        // A new fixture for each case, so no threshold or kind carries over from the one before.
        Fixture f("peak_dialog");
        f.s.st.current_pattern = 1;
        f.s.st.wavelength = {0.0};
        f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
        f.kit.form_steps.push_back(Answer(3743, cs.edits, 16));
        dialog_box_peak_thresholds(f.s);
        SCOPED_TRACE(cs.edits.front().first);
        EXPECT_EQ(f.s.st.dialog_ok, cs.ok);
        // For a refused dialog the other expected values in the row are not compared.
        if (!cs.ok) continue;
        EXPECT_DOUBLE_EQ(f.s.st.peak_threshold, cs.peak);
        EXPECT_DOUBLE_EQ(f.s.st.shoulder_threshold, cs.shoulder);
        EXPECT_EQ(Dialog_Values_Of(f.s).smoothing_iterations, cs.passes);
        EXPECT_EQ(Search_Of(f.s).search_kind, cs.kind);
        EXPECT_DOUBLE_EQ(f.s.st.wavelength[0], cs.wavelength);
    }
}

TEST(Search_Dialogs, BackgroundThresholdAndItsPasses) {
    Fixture f("background_dialog");
    f.kit.form_steps.push_back(Answer(3742, {{2, "0.1"}, {4, "-1"}}, 6));
    dialog_box_background_threshold(f.s);
    EXPECT_TRUE(f.s.st.dialog_ok);
    EXPECT_DOUBLE_EQ(f.s.st.background_threshold, 0.1);
    EXPECT_EQ(Dialog_Values_Of(f.s).smoothing_iterations, 3);
    // Runs on the same fixture: the blank field gives 0.05 rather than keeping the 0.1 just set,
    // and field 5 gives 50 passes in spite of the 4 typed.
    f.kit.form_steps.push_back(Answer(3742, {{2, ""}, {4, "4"}, {5, "1"}}, 6));
    dialog_box_background_threshold(f.s);
    EXPECT_DOUBLE_EQ(f.s.st.background_threshold, 0.05);
    EXPECT_EQ(Dialog_Values_Of(f.s).smoothing_iterations, 50);
    // Button 7 instead of 6 leaves without accepting: the typed 0.3 is dropped and the 0.05 of the
    // call before stays.
    f.kit.form_steps.push_back(Answer(3742, {{2, "0.3"}}, 7));
    dialog_box_background_threshold(f.s);
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_DOUBLE_EQ(f.s.st.background_threshold, 0.05);
}

}  // namespace
}  // namespace Spectrel
