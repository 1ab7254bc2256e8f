// The calculations on the patterns on the recording kit: another
// wavelength, sums, differences, means, coefficients, normalisation, the
// filters, the centroid, the crystallinity, the linear fit, the
// integration and the X-space dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "spectrel/calc/calc.hpp"
#include "spectrel/dialogs/plot_values.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/tests/form_answer.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using Testing::Answer;
using Testing::Boxed;

// Pattern p (from 1) with its points, plotted.
void Put(Fixture& f, int p, std::vector<float> x, std::vector<float> y, const std::string& name = "") {
    Spectrel_Params& st = f.s.st;
    st.X_Of(p) = std::move(x), st.Y_Of(p) = std::move(y);
    if (int(st.trace_pattern.size()) < p) st.trace_pattern.resize(std::size_t(p));
    if (int(st.data_file.size()) < p) st.data_file.resize(std::size_t(p));
    if (int(st.pattern_file_names.size()) < p) st.pattern_file_names.resize(std::size_t(p));
    st.trace_pattern[std::size_t(p - 1)] = true;
    st.data_file[std::size_t(p - 1)].file_name = name;
    st.pattern_file_names[std::size_t(p - 1)] = name;
    st.nb_patterns = std::max(st.nb_patterns, p);
    st.nb_plotted = st.nb_patterns;
    st.current_pattern = 1;
}

std::vector<float> Range(int n, float from, float step) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[std::size_t(i)] = from + step * float(i);
    return v;
}

TEST(Calculations, AnotherWavelengthMovesThePointsByBraggsLawAndWritesTheNwlFile) {
    Fixture f("new_wavelength");
    const std::string data = f.Write("run1.dat", "");
    Put(f, 1, {30.0f, 100.0f}, {5.0f, 7.0f}, data);
    f.s.st.wavelength = {1.5406};
    f.kit.form_steps.push_back(Answer(3646, {{2, "0.7093"}}, 3));
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    change_wave_length(f.s);
    ASSERT_TRUE(f.s.st.dialog_ok);
    EXPECT_FALSE(f.kit.script_ran_out);
    ASSERT_EQ(f.s.st.nb_patterns, 2);
    // asin(sin(15 deg) 0.7093 / 1.5406), twice, in degrees.
    const double expected = 2 * std::asin(std::sin(15 * std::numbers::pi / 180) * 0.7093 / 1.5406) * 180 / std::numbers::pi;
    ASSERT_EQ(f.s.st.X_Of(2).size(), 2u);
    EXPECT_NEAR(f.s.st.X_Of(2)[0], expected, 1e-4);
    EXPECT_NEAR(expected, 13.69, 0.005);
    EXPECT_EQ(f.s.st.Y_Of(2)[1], 7.0f);
    EXPECT_EQ(f.s.st.data_file[1].file_name, "new_wave_length");
    const std::string nwl = Testing::Slurp(f.dir / "run1.NWL");
    EXPECT_NE(nwl.find("! Powder Diffraction Pattern calculated from : " + data + "\n"), std::string::npos);
    EXPECT_NE(nwl.find("! Old wavelength:    1.54060 \xC5\n! New wavelength:    0.70930 \xC5\n"), std::string::npos);
    char line[64];
    std::snprintf(line, sizeof line, "%15.5f%15.5f\n", expected, 5.0);
    EXPECT_NE(nwl.find(line), std::string::npos);
    EXPECT_TRUE(Boxed(f, "run1.NWL has been created"));

    // Twice the wavelength: the point above 60 degrees has no angle left.
    f.s.st.current_pattern = 1;
    f.kit.form_steps.push_back(Answer(3646, {{2, "3.0812"}}, 3));
    change_wave_length(f.s);
    ASSERT_EQ(f.s.st.nb_patterns, 3);
    EXPECT_EQ(f.s.st.X_Of(3).size(), 1u);
}

TEST(Calculations, AnotherWavelengthTakesASlotOnlyForAKeptResult) {
    Fixture f("new_wavelength_slots");
    Put(f, 1, {30.0f}, {5.0f}, f.Write("a.dat", ""));
    f.s.st.wavelength = {1.5406};
    // Cancel of the second question: no slot taken, no file.
    f.kit.form_steps.push_back(Answer(3646, {}, 4));
    change_wave_length(f.s);
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "a.NWL"));
    // No free slot: refused before the question.
    f.s.st.Max_Patterns = 2;
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    change_wave_length(f.s);
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_FALSE(f.kit.script_ran_out);
    EXPECT_TRUE(Boxed(f, "Max_Patterns = 2"));
    EXPECT_EQ(f.s.st.nb_patterns, 1);
}

TEST(Calculations, SumAndMeanMatchPointsWithinTheToleranceAndAddVariances) {
    Fixture f("sum_mean");
    f.s.st.sigma_arrays = true;
    Put(f, 1, {1.0f, 2.0f, 3.0f}, {10, 20, 30}, "a.dat");
    Put(f, 2, {1.004f, 2.004f, 3.004f}, {1, 2, 3}, "b.dat");
    f.s.st.sigma = {1, 1};
    f.s.st.sigY = {{3, 3, 3}, {4, 4, 4}};
    addition(f.s);
    ASSERT_TRUE(f.s.st.calc_curve);
    EXPECT_EQ(f.s.st.Y_Of(3), (std::vector<float>{11, 22, 33}));
    EXPECT_EQ(f.s.st.X_Of(3), f.s.st.X_Of(1));
    EXPECT_EQ(f.s.st.sigY[2], (std::vector<float>{5, 5, 5}));  // sqrt(9 + 16)
    EXPECT_EQ(f.s.st.data_file[2].file_name, "summed_curve");

    moyenne(f.s);
    ASSERT_TRUE(f.s.st.calc_curve);
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(3)[1], 11.0f);
    EXPECT_FLOAT_EQ(f.s.st.sigY[2][0], 2.5f);
    EXPECT_EQ(Calc_Of(f.s).calc_title, "Average curve: b.dat \\ ");

    // 0.006 apart, or of another length: only the reference takes part.
    f.s.st.X_Of(2) = {1.006f, 2.006f, 3.006f};
    addition(f.s);
    EXPECT_FALSE(f.s.st.calc_curve);
    EXPECT_TRUE(Boxed(f, "! X values are not identical !"));
    f.s.st.X_Of(2) = {1, 2}, f.s.st.Y_Of(2) = {1, 2};
    moyenne(f.s);
    EXPECT_FALSE(f.s.st.calc_curve);
}

TEST(Calculations, DifferenceMatchesTwoGridsPointByPointAndDropsMissingPoints) {
    Fixture f("difference");
    f.s.st.sigma_arrays = true;
    Put(f, 1, Range(10, 0, 1), std::vector<float>(10, 10), "a.dat");
    // b lacks the points at 3 and 7 of a and is shifted by 0.1 of a step.
    Put(f, 2, {0.1f, 1.1f, 2.1f, 4.1f, 5.1f, 6.1f, 8.1f, 9.1f}, {0, 1, 2, 4, 5, 6, 8, 9}, "b.dat");
    f.s.st.sigma = {1, 1};
    f.s.st.sigY = {std::vector<float>(10, 3), std::vector<float>(8, 4)};
    soustraction(f.s, "CMD");
    ASSERT_TRUE(f.s.st.calc_curve);
    EXPECT_EQ(f.s.st.X_Of(3), (std::vector<float>{0, 1, 2, 4.1f, 5.1f, 6.1f, 8.1f, 9.1f}));
    EXPECT_EQ(f.s.st.Y_Of(3), (std::vector<float>{10, 9, 8, 6, 5, 4, 2, 1}));
    EXPECT_EQ(f.s.st.sigY[2], std::vector<float>(8, 5));
    EXPECT_EQ(f.s.st.data_file[2].file_name, "difference_curve");

    // The dialog's second choice: b - a, titled so.
    f.kit.form_steps.push_back(Answer(3701, {{2, "1"}}, 3));
    soustraction(f.s, "");
    ASSERT_TRUE(f.s.st.calc_curve);
    EXPECT_EQ(Calc_Of(f.s).calc_title, "b.dat - a.dat");
    EXPECT_EQ(f.s.st.Y_Of(3)[0], -10.0f);
    // Grids that never meet.
    f.s.st.X_Of(2) = Range(8, 0.5f, 1);
    soustraction(f.s, "CMD");
    EXPECT_FALSE(f.s.st.calc_curve);
    EXPECT_TRUE(Boxed(f, "! X values are not identical !"));
}

TEST(Calculations, CoefficientsBelowTheThresholdAreRefusedWithAMessage) {
    Fixture f("coefficients");
    Put(f, 1, {1, 2}, {1, 2}, "a.dat");
    f.kit.form_steps.push_back(Answer(3702, {{2, "-2"}, {4, "1"}}, 5));
    enter_coef(f.s, 1);
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_TRUE(Boxed(f, "Multiplying coefficients must be > 1.0E-06"));
    EXPECT_EQ(f.s.st.coef_mult_X[0], 1.0);
    f.kit.form_steps.push_back(Answer(3702, {{2, "0.5"}, {4, ""}}, 5));
    enter_coef(f.s, 1);
    EXPECT_TRUE(f.s.st.dialog_ok);
    EXPECT_EQ(f.s.st.coef_mult_X[0], 0.5);
    EXPECT_EQ(f.s.st.coef_mult_Y[0], 1.0);  // an empty field reads as 1.
    EXPECT_EQ(f.s.st.total_coef_mult_X[0], 0.5);
    // The title: the number in three columns, "- ", the file name.
    EXPECT_EQ(f.kit.loaded_templates.back().caption, "  1- a.dat");
}

TEST(Calculations, NormalisationScalesToTheRateAndRefusesUnusableMaxima) {
    Fixture f("normalisation");
    Put(f, 1, {1, 2, 3}, {50, 250, 100}, "a.dat");
    f.kit.form_steps.push_back(Answer(3703, {{2, "100"}}, 3));
    data_normalization(f.s);
    EXPECT_TRUE(f.s.st.dialog_ok);
    EXPECT_EQ(f.s.st.Y_Of(1), (std::vector<float>{20, 100, 40}));
    // A zero maximum and an empty zoom window are refused; nothing moves.
    Put(f, 2, {1, 2, 3}, {0, 0, 0}, "b.dat");
    f.kit.form_steps.push_back(Answer(3703, {{2, "100"}}, 3));
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    data_normalization(f.s);
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_TRUE(Boxed(f, "Ymax of pattern 2 is not positive"));
    EXPECT_EQ(f.s.st.Y_Of(1)[1], 100.0f);
    f.s.st.Y_Of(2) = {1, 1, 1};
    f.s.plot.zoom_active = true;
    f.s.st.x_zoom_min = f.s.st.Xmin = 10, f.s.st.x_zoom_max = f.s.st.Xmax = 20;
    f.kit.form_steps.push_back(Answer(3703, {{2, "100"}}, 3));
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    data_normalization(f.s);
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_TRUE(Boxed(f, "No point of pattern 1 in the zoom range"));
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Calculations, FourierFilterKeepsEachHarmonicByItsFactor) {
    Fixture f("smooft");
    // Harmonic 20 of the 128-point transform that 128 values and a window
    // of 10 give (M = 256): factor 1 - (10 x 20 / 256)^2.
    std::vector<float> y(256, 0.0f), y26(256, 0.0f);
    for (int j = 0; j < 128; ++j) {
        y[std::size_t(j)] = float(std::cos(2 * std::numbers::pi * 20 * j / 128.0));
        y26[std::size_t(j)] = float(std::cos(2 * std::numbers::pi * 26 * j / 128.0));
    }
    ASSERT_TRUE(smooft(f.s, y, 128, 10, 256));
    ASSERT_TRUE(smooft(f.s, y26, 128, 10, 256));
    const double factor = 1 - std::pow(10.0 * 20 / 256, 2);
    EXPECT_NEAR(factor, 0.3896, 1e-4);
    for (int j = 0; j < 128; j += 7) {
        EXPECT_NEAR(2 * y[std::size_t(j)], factor * std::cos(2 * std::numbers::pi * 20 * j / 128.0), 1e-4) << j;
        EXPECT_NEAR(y26[std::size_t(j)], 0.0, 1e-5) << j;
    }
    // 1000 points and a window of 30 ask for 4096 values: too many for 4000.
    std::vector<float> big(4000, 1.0f);
    EXPECT_FALSE(smooft(f.s, big, 2000, 30, 4000));
    EXPECT_TRUE(Boxed(f, " M is too big! ....m =   4096  Maximun:   4000"));
    EXPECT_EQ(big[3999], 1.0f);
}

TEST(Calculations, FilteringCommandsWriteTheCalculatedCurve) {
    Fixture f("filters");
    const int n = 1000;
    std::vector<float> x = Range(n, 0, 0.1f), y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) y[std::size_t(i)] = 100 + 3 * x[std::size_t(i)];
    Put(f, 1, x, y, "a.dat");
    // The derivative of a line is its slope, on n - 1 points.
    calcul_derivative(f.s);
    ASSERT_TRUE(f.s.st.calc_curve);
    ASSERT_EQ(f.s.st.X_Of(2).size(), std::size_t(n - 1));
    EXPECT_EQ(f.s.st.X_Of(2).back(), x[std::size_t(n - 2)]);
    for (int i = 0; i < n - 1; i += 97) EXPECT_NEAR(f.s.st.Y_Of(2)[std::size_t(i)], 3.0, 2e-2) << i;

    f.kit.form_steps.push_back(Answer(3608, {{2, "3"}}, 3));
    calcul_smoothing(f.s);
    ASSERT_TRUE(f.s.st.dialog_ok);
    EXPECT_EQ(Calc_Of(f.s).calc_title, "a.dat smoothed_curve with  3 iterations:");
    EXPECT_NEAR(f.s.st.Y_Of(2)[500], y[500], 1e-3);  // a line stays a line inside
    EXPECT_EQ(f.s.st.data_file[1].file_name, "smoothed_curve");

    // 1000 points with a window of 30 now have room for their transform.
    f.kit.form_steps.push_back(Answer(3608, {{2, "30"}}, 3));
    calcul_fourier_filtering(f.s);
    ASSERT_TRUE(f.s.st.dialog_ok);
    EXPECT_FALSE(Boxed(f, "M is too big"));
    EXPECT_EQ(f.s.st.Y_Of(2).size(), std::size_t(n));
    EXPECT_EQ(f.s.st.data_file[1].file_name, "Fourier_smoothed_curve");
    EXPECT_NEAR(f.s.st.Y_Of(2)[500], y[500], 0.5);
    EXPECT_FALSE(f.kit.script_ran_out);
}

// A triangle of height 5 and half width 5 at x = 10 on a background of
// 10, all of it in the window, measured.
void Triangle_Centroid(Fixture& f) {
    std::vector<float> x = Range(21, 0, 1), y(21);
    for (int i = 0; i < 21; ++i) y[std::size_t(i)] = 10 + std::max(0.0f, 5 - std::abs(x[std::size_t(i)] - 10));
    Put(f, 1, x, y, "peak.dat");
    f.s.plot.x_origin = -1, f.s.plot.x_end = 30;
    calcul_centroide(f.s);
}

TEST(Calculations, CentroidOfATrianglePeakOnAFlatBackground) {
    Fixture f("centroid");
    // The net weights 1..5..1 give a second moment of 100 / 25 = 4.
    Triangle_Centroid(f);
    const Calc_Values& cv = Calc_Of(f.s);
    EXPECT_FLOAT_EQ(cv.centroid, 10.0f);
    EXPECT_FLOAT_EQ(cv.xmax, 10.0f);
    EXPECT_FLOAT_EQ(cv.height, 5.0f);
    EXPECT_NEAR(cv.fwhm, 2 * std::sqrt(2 * std::log(2.0)) * 2, 1e-4);
    EXPECT_NEAR(cv.integrated, 9 * 10 + 25, 1e-3);
    const std::string w = f.kit.Pane_Text(cv.centroid_window);
    EXPECT_NE(w.find("   . position             =    10.0000"), std::string::npos);
    EXPECT_NE(w.find("   . Int. - BG  =         5."), std::string::npos);
    // Too few points in the window: a message, no measure.
    f.s.plot.x_origin = 0.5, f.s.plot.x_end = 2.5;
    calcul_centroide(f.s);
    EXPECT_TRUE(Boxed(f, "Less than 3 points"));
}

// The result window: its two headings in the colours of their markers,
// the rest in black; the reset closes it.
TEST(Calculations, CentroidWindowColoursAndTheReset) {
    Fixture f("centroid_window");
    Triangle_Centroid(f);
    const LTCX_UI::Window_Id w = Calc_Of(f.s).centroid_window;
    ASSERT_NE(w, LTCX_UI::No_Window);
    const std::vector<LTCX_UI::Colour> colours = f.kit.Line_Colours(w);
    ASSERT_EQ(colours.size(), 12u);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const LTCX_UI::Colour want = i == 1 ? LTCX_UI::Colour{255, 0, 0}
                                     : i == 7 ? LTCX_UI::Colour{0, 255, 0}
                                              : LTCX_UI::Colour{0, 0, 0};
        EXPECT_EQ(colours[i], want) << "line " << i + 1;
    }
    const std::string text = f.kit.Pane_Text(w);
    EXPECT_NE(text.find("=> CENTROID:\n   . position"), std::string::npos);
    EXPECT_NE(text.find("\n=> MAX. INTENSITY:\n"), std::string::npos);
    reinitialisation(f.s);
    EXPECT_EQ(Calc_Of(f.s).centroid_window, LTCX_UI::No_Window);
    const std::vector<std::string> closed = f.kit.Calls_Named("Close_Child_Window");
    EXPECT_NE(std::find(closed.begin(), closed.end(), "Close_Child_Window(" + std::to_string(w) + ")"), closed.end());
}

TEST(Calculations, CrystallinityRateIsTheShareAboveThePickedLine) {
    Fixture f("crystallinity");
    Put(f, 1, Range(11, 0, 1), {10, 10, 10, 10, 30, 50, 30, 10, 10, 10, 10}, "polymer.dat");
    Mouse_State& m = f.s.plot.mouse;
    // Picked right to left: sorted first.
    m.background_X = {10, 0}, m.background_Y = {10, 10};
    crystallinity_rate(f.s);
    // 80 of 190 lie above the line.
    EXPECT_TRUE(Boxed(f, " > Estimated crystallinity rate of polymer:   0.42"));
    // A line on the whole pattern: nothing above it.
    f.s.st.Y_Of(1) = std::vector<float>(11, 10);
    crystallinity_rate(f.s);
    EXPECT_TRUE(Boxed(f, "polymer:   0.00"));

    // The command's road: the picking tool's right click ends in the rate.
    f.Fake("dessin");
    f.s.st.Y_Of(1) = {10, 10, 10, 10, 30, 50, 30, 10, 10, 10, 10};
    crystallinity_procedure(f.s);
    EXPECT_EQ(f.s.plot.mouse.nb_background_points, 0);
    EXPECT_TRUE(f.s.plot.background_mode);
    Put(f, 2, {10, 0}, {10, 10}, "background_points");
    f.s.plot.mouse.nb_background_points = 2;
    f.s.plot.mouse.event.code = Mouse_Right_Click;
    const std::size_t before = f.Boxes().size();
    Call(f.s, "mouse_background");
    ASSERT_EQ(f.Boxes().size(), before + 1);
    EXPECT_NE(f.Boxes().back().find("polymer:   0.42"), std::string::npos);
    EXPECT_FALSE(Calc_Of(f.s).crystallinity);
}

TEST(Calculations, LinearFitGivesSlopeInterceptAndTheSizeOfTheSizeStrainPlot) {
    Fixture f("linear_fit");
    Put(f, 1, {1, 2, 3}, {1, 3, 5}, "ass.mic");
    f.s.st.ass_plot = true;
    f.kit.form_steps.push_back(Answer(3704, {}, 1));  // YES
    linear_fit(f.s);
    const Calc_Values& cv = Calc_Of(f.s);
    EXPECT_FLOAT_EQ(cv.fit_a, 2.0f);
    EXPECT_FLOAT_EQ(cv.fit_b, -1.0f);
    EXPECT_FLOAT_EQ(cv.fit_chi2, 0.0f);
    const std::string w = f.kit.Pane_Text(cv.linear_fit_window);
    EXPECT_NE(w.find("      a =    2.00000"), std::string::npos);
    EXPECT_NE(w.find(" ===> Apparent size (A) = 1000./a   :   500.00"), std::string::npos);
    EXPECT_NE(w.find(" ===> Apparent strain   = 2.sqrt(b) : not calculated !"), std::string::npos);
    // The line starts on the Y axis at the intercept, in increasing X.
    EXPECT_EQ(f.s.st.X_Of(2), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(f.s.st.Y_Of(2), (std::vector<float>{-1, 1, 3, 5}));
    EXPECT_EQ(f.s.st.data_file[1].file_name, "linear fit");

    // NO, then one point unticked: (1, 4.5), (2, 5) without (3, 0).
    f.s.st.Y_Of(1) = {4.5f, 5, 0};
    f.kit.form_steps.push_back(Answer(3704, {}, 2));
    f.kit.form_steps.push_back(Answer(3705, {{3, "0"}}, 4));
    linear_fit(f.s);
    EXPECT_FLOAT_EQ(cv.fit_a, 0.5f);
    EXPECT_FLOAT_EQ(cv.fit_b, 4.0f);
    EXPECT_NE(f.kit.Pane_Text(cv.linear_fit_window).find(" ===> Apparent strain   = 2.sqrt(b) :     4.00 E-04"),
              std::string::npos);
    EXPECT_FALSE(f.kit.script_ran_out);
}

// A microstructure plot is drawn in the microstructure styles (markers)
// until a linear fit: then the fitted line in its own style, a line; a new
// microstructure file or the reset drops the fit and its window.
TEST(Calculations, LinearFitLineDrawnAsALineOverTheMicrostructurePlot) {
    Fixture f("linear_fit_styles");
    f.Fake_All();
    Put(f, 1, {0.2f, 0.4f, 0.6f}, {2.4f, 2.8f, 3.2f}, "size.whp");
    auto& st = f.s.st;
    st.plot_file_loaded = st.whp_plot = true;
    st.MIC_pattern.assign(2, Pattern_Features{16711680, 5, 2.5f, 0, 1});
    get_plot_features(f.s, 1);
    EXPECT_EQ(f.s.plot.current_style, 0);
    EXPECT_FLOAT_EQ(f.s.plot.current_marker_size, 2.5f);
    f.kit.form_steps.push_back(Answer(3704, {}, 1));  // YES
    linear_fit(f.s);
    get_plot_features(f.s, 2);
    EXPECT_EQ(f.s.plot.current_color, 255);
    EXPECT_EQ(f.s.plot.current_style, 1);
    EXPECT_FLOAT_EQ(f.s.plot.current_marker_size, 0.0f);
    get_plot_features(f.s, 1);  // the data keep their microstructure look
    EXPECT_EQ(f.s.plot.current_color, 16711680);
    EXPECT_FLOAT_EQ(f.s.plot.current_marker_size, 2.5f);
    ASSERT_NE(Calc_Of(f.s).linear_fit_window, LTCX_UI::No_Window);
    const std::string other = f.Write("other.whp", "0.3 2.5\n0.5 2.9\n");
    f.kit.file_choices = {LTCX_UI::File_Choice{true, other}};
    rw_control(f.s, 106);
    EXPECT_FALSE(st.linear_fit_plot);
    EXPECT_EQ(Calc_Of(f.s).linear_fit_window, LTCX_UI::No_Window);
    // The new fit names the file it was made on; the reset closes its window.
    f.kit.form_steps.push_back(Answer(3704, {}, 1));
    linear_fit(f.s);
    ASSERT_NE(Calc_Of(f.s).linear_fit_window, LTCX_UI::No_Window);
    EXPECT_NE(f.kit.Pane_Text(Calc_Of(f.s).linear_fit_window).find("\n    Data file: " + other + "\n"), std::string::npos)
        << f.kit.Pane_Text(Calc_Of(f.s).linear_fit_window);
    reinitialisation(f.s);
    EXPECT_EQ(Calc_Of(f.s).linear_fit_window, LTCX_UI::No_Window);
}

TEST(Calculations, PointDialogFillsColumnsOfTwenty) {
    Fixture f("fit_points");
    Put(f, 1, Range(45, 1, 1), Range(45, 1, 1), "a.mic");
    f.kit.form_steps.push_back(Answer(3705, {{45, "0"}}, 46));
    fit_points_dialog_box(f.s);
    const LTCX_UI::Form_Template& t = f.kit.loaded_templates.back();
    EXPECT_EQ(t.width, 450);
    EXPECT_EQ(t.controls[44].x, 210);  // the third column holds five
    EXPECT_EQ(t.controls[44].y, 50);
    EXPECT_EQ(f.s.st.fit_point[44], 0);
    EXPECT_EQ(f.s.st.fit_point[0], 1);
    // Too few distinct abscissae for a line.
    std::vector<int> use = {1, 1};
    Line_Fit fit;
    EXPECT_FALSE(line_fit(std::vector<float>{2, 2}, std::vector<float>{1, 3}, use, 2, fit));
}

TEST(Calculations, IntegrationOfATriangleInEitherOrderWithItsError) {
    Fixture f("integration");
    Put(f, 1, {0, 1, 2}, {0, 10, 0}, "peak.dat");
    f.s.st.sigma = {1};
    f.s.st.sigY = {{1, 1, 1}};
    f.s.st.X_Of(2) = {0, 2}, f.s.st.Y_Of(2) = {0, 0};
    for (const auto& [a, b] : {std::pair{1, 3}, {3, 1}, {0, 3}}) {
        int i1 = a, i2 = b;
        calcul_integration(f.s, i1, i2);
        const Calc_Values& cv = Calc_Of(f.s);
        EXPECT_FLOAT_EQ(cv.integration_sum, 10.0f) << a;
        EXPECT_FLOAT_EQ(cv.positive, 10.0f);
        EXPECT_FLOAT_EQ(cv.negative, 0.0f);
        EXPECT_FLOAT_EQ(cv.integration_centroid, 1.0f);
        EXPECT_FLOAT_EQ(cv.maximum, 10.0f);
        EXPECT_FLOAT_EQ(cv.breadth, 1.0f);
        // Two trapezoids of error 1 each: sqrt(2), not 2.
        EXPECT_NEAR(cv.error, std::sqrt(2.0), 1e-6);
    }
    const std::string w = f.kit.Pane_Text(Calc_Of(f.s).integration_window);
    EXPECT_NE(w.find("   . integrated intensity =        10.00"), std::string::npos);
    EXPECT_NE(w.find("                        +/-        1.41"), std::string::npos);
    EXPECT_NE(w.find("   . Estimated integral breath =   1.0000"), std::string::npos);
    // A dip below the line is the negative part.
    f.s.st.Y_Of(1) = {0, -4, 0};
    int i1 = 1, i2 = 3;
    calcul_integration(f.s, i1, i2);
    EXPECT_FLOAT_EQ(Calc_Of(f.s).negative, -4.0f);
    EXPECT_FLOAT_EQ(Calc_Of(f.s).positive, 0.0f);
}

TEST(Calculations, XSpaceDialogsConvertOrRelabel) {
    Fixture f("x_space_dialogs");
    Put(f, 1, {1, 2}, {1, 2}, "a.dat");
    f.s.st.wavelength = {1.5};
    std::string converted;
    f.Fake("transf_x_space", [&](Session&, std::string_view arg) { converted = arg; });
    f.Fake("dessin");
    f.s.st.X_space = 2;
    // Initial Q, final d (the one after Q offered): converted.
    f.kit.form_steps.push_back(Answer(3706, {}, 13));
    change_x_space_from_x1_to_x2(f.s);
    EXPECT_EQ(converted, "q,d");
    // Initial = final = d: only the axis title.
    converted.clear();
    f.kit.form_steps.push_back(Answer(3707, {{4, "1"}, {10, "1"}, {14, "0.01"}}, 15));
    change_x_space_from_x1_to_x2_single_pat(f.s);
    EXPECT_TRUE(converted.empty());
    EXPECT_EQ(f.s.st.x_legend, f.s.st.axis_title[5]);
    EXPECT_EQ(f.s.st.wavelength[0], 1.5);  // 0.01 is ignored
    EXPECT_FALSE(f.kit.script_ran_out);
}

}  // namespace
}  // namespace Spectrel
