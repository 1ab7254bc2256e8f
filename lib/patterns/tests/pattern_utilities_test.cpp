// Peak widths of sampled analytic peaks, merged patterns, noisy points and
// their listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "patterns/diffraction_patterns.hpp"
#include "pattern_test_support.hpp"

using namespace LTCX_Diffraction_Patterns;
using Pattern_Test::Message;

namespace {

// Builds a pattern of n points with y taken from f and one sigma for all. The limits and the step
// are set by hand to match the samples, and the tests change some of them afterwards to steer a
// merge. n must be at least 1, because the largest and smallest y are read through iterators.
template <class F>
Diffraction_Pattern Sampled(float x0, float step, int n, F f, float sigma = 4) {
    Diffraction_Pattern p;
    Allocate_Diffraction_Pattern(p, n);
    for (int i = 0; i < n; ++i) {
        // Computed from the index rather than by adding up steps, so rounding errors do not grow
        // along the pattern.
        const float x = x0 + float(i) * step;
        p.x[std::size_t(i)] = x, p.y[std::size_t(i)] = f(x), p.sigma[std::size_t(i)] = sigma;
    }
    p.x_min = x0, p.x_max = x0 + float(n - 1) * step, p.step = step;
    p.y_max = *std::max_element(p.y.begin(), p.y.end());
    p.y_min = *std::min_element(p.y.begin(), p.y.end());
    return p;
}

}  // namespace

// Both shapes fall to one half at t = 0.5: exp(-4 ln 2 / 4) = 1/2 and 1 / (1 + 4 / 4) = 1/2. The
// fwhm of a case is therefore the exact width to expect.
TEST(PatternUtilities, PeakWidthOfGaussiansAndLorentzians) {
    struct Case { float step, fwhm; bool gauss; };
    for (const Case c : {Case{0.02f, 0.2f, true}, Case{0.04f, 0.3f, true}, Case{0.02f, 0.15f, false},
                         Case{0.04f, 0.4f, false}}) {
        // height includes the background, so the half level is 50 + 950 / 2 = 525, not 500.
        const float bgr = 50, height = 1000, centre = 30;
        const auto f = [&](float x) {
            const float t = (x - centre) / c.fwhm;
            return bgr + (height - bgr) * (c.gauss ? std::exp(-4 * std::log(2.0f) * t * t) : 1 / (1 + 4 * t * t));
        };
        // Samples 25 to 35 with the peak in the middle; a step of 0.02 gives 501 points.
        const Diffraction_Pattern p = Sampled(25, c.step, int(10 / c.step) + 1, f);
        const float w = Calc_FWHM_Peak(p, centre, height, bgr);
        ASSERT_FALSE(ERR_Patterns) << Message();
        EXPECT_NEAR(w, c.fwhm, 0.01f * c.fwhm) << c.step << " " << c.gauss;
    }
    // A peak wider than the default window needs a wider search.
    const auto wide = [](float x) { return 1000 * std::exp(-4 * std::log(2.0f) * (x - 30) * (x - 30) / 2.56f); };
    // The 2.56 in the exponent is 1.6 squared, so the true width is 1.6, with half height at 29.2
    // and 30.8. The tolerance of 0.016 is one per cent of that width.
    const Diffraction_Pattern q = Sampled(25, 0.02f, 501, wide);
    EXPECT_NEAR(Calc_FWHM_Peak(q, 30, 1000, 0, 1.0f), 1.6f, 0.016f);
    EXPECT_GT(std::fabs(Calc_FWHM_Peak(q, 30, 1000, 0) - 1.6f), 0.016f);
    // A pattern of one point has no width.
    Diffraction_Pattern one = Sampled(0, 1, 1, [](float) { return 1.0f; });
    // A width of -1 is the failure value, returned along with the error flag.
    EXPECT_EQ(Calc_FWHM_Peak(one, 0, 1, 0), -1.0f);
    EXPECT_TRUE(ERR_Patterns);
}

TEST(PatternUtilities, MergeOfTwoPatternsOnOneGrid) {
    auto f = [](float x) { return 100 + 50 * std::sin(x); };
    // The two differ in sigma alone, so the merged y must equal either input.
    std::vector<Diffraction_Pattern> p{Sampled(10, 0.1f, 51, f, 4), Sampled(10, 0.1f, 51, f, 8)};
    const std::array<bool, 2> active{true, true};
    Diffraction_Pattern out;
    // A leftover title, to show that merging into a used record clears it.
    out.title = "old";
    Merge_Patterns(p, 2, active, out);
    ASSERT_FALSE(ERR_Patterns) << Message();
    ASSERT_EQ(out.npts, 51);
    EXPECT_TRUE(out.title.empty());
    // Without V the scale comes from the patterns themselves; both have the same maximum here, so
    // y stays unscaled.
    EXPECT_FLOAT_EQ(out.monitor, p[0].y_max);
    for (int i = 0; i < 51; ++i) {
        EXPECT_NEAR(out.y[std::size_t(i)], p[0].y[std::size_t(i)], 1e-3f);
        // sigma holds variances: the variance of a mean of two is their sum divided by 2 squared.
        EXPECT_FLOAT_EQ(out.sigma[std::size_t(i)], 3.0f);  // (4 + 8) / 4
        EXPECT_EQ(out.n_summed[std::size_t(i)], 2);
    }
    // V given: each pattern's maximum maps to V.
    Merge_Patterns(p, 2, active, out, 2 * p[0].y_max);
    // Every y doubles here, and the tolerance doubles with it.
    EXPECT_NEAR(out.y[5], 2 * p[0].y[5], 2e-3f);
    EXPECT_FLOAT_EQ(out.monitor, 2 * p[0].y_max);
}

TEST(PatternUtilities, MergeCountsOnlyInsideEachPattern) {
    // Two patterns overlapping on 12..14: outside it only the one that
    // covers the point counts.
    auto f = [](float x) { return 200 + 10 * x; };
    // The first covers 10 to 14, the second 12 to 16, with 41 points each.
    std::vector<Diffraction_Pattern> p{Sampled(10, 0.1f, 41, f), Sampled(12, 0.1f, 41, f)};
    // f reaches 340 at 14 but 360 at 16. With their own maxima the two would be scaled
    // differently, and the merged y would no longer follow f.
    p[1].y_max = p[0].y_max;  // one scale for both
    const std::array<bool, 2> active{true, true};
    Diffraction_Pattern out;
    Merge_Patterns(p, 2, active, out);
    ASSERT_FALSE(ERR_Patterns) << Message();
    // The union runs from 10 to 16 in steps of 0.1: 60 steps, 61 points. Indices 0, 30 and 60
    // below are x = 10, 13 and 16.
    ASSERT_EQ(out.npts, 61);
    EXPECT_EQ(out.n_summed[0], 1);
    EXPECT_EQ(out.n_summed[30], 2);
    EXPECT_EQ(out.n_summed[60], 1);
    for (int i = 0; i < out.npts; ++i) EXPECT_NEAR(out.y[std::size_t(i)], f(out.x[std::size_t(i)]), 1e-2f) << i;
    // Inactive patterns count for nothing; none active leaves out empty.
    const std::array<bool, 2> first{true, false};
    Merge_Patterns(p, 2, first, out);
    EXPECT_EQ(out.npts, 41);
    const std::array<bool, 2> none{false, false};
    Merge_Patterns(p, 2, none, out);
    EXPECT_FALSE(ERR_Patterns);
    EXPECT_EQ(out.npts, 0);
    // A step of zero is refused before anything is made.
    p[0].step = p[1].step = 0;
    Merge_Patterns(p, 2, active, out);
    EXPECT_EQ(Message(), "Step size in the new Pattern was close to zero!");
    EXPECT_EQ(out.npts, 0);
}

TEST(PatternUtilities, NoisyPoints) {
    Diffraction_Pattern p = Sampled(0, 1, 5, [](float) { return 0.0f; });
    // One spike with two neighbours on each side. By the listing's formulas sc = 8 * sqrt(44 / 4)
    // = 26.5 and both differences are 60 - 24 + 10 = 46, above sc, so the point becomes 0.5 * (12
    // + 12) = 12.
    p.y = {10, 12, 60, 12, 10};
    p.title = "spiky  ";
    // Starts at a value no count can have, so the 1 below must come from the call.
    int n = -1;
    const std::string listing = Pattern_Test::Scratch("NoisyPoints.inf").string();
    Correct_Noisy_Points(p, n, true, listing);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(n, 1);
    EXPECT_FLOAT_EQ(p.y[2], 12);
    // Compared character by character, column widths included, so a change to the listing's
    // wording must be made here too. The title loses its trailing blanks, and the number in
    // brackets is the corrected count.
    const std::string want =
        " => Analysis of Noisy points of Pattern spiky\n\n"
        "\n => A Noisy point means the following:\n\n"
        "        NoMono .and. Iosci = .true. \n\n"
        " where:\n\n"
        "     ci2 : counts at          left-left position\n"
        "     ci1 : counts at               left position\n"
        "     cc  : counts at            current position\n"
        "     cd1 : counts at              right position\n"
        "     cd2 : counts at              right position\n"
        "     sc  : 8.0*sqrt((ci1+ci2+cd1+cd2)/4.0)\n"
        "     dif1: cc -2.0*ci1+ci2\n"
        "     dif2: cc -2.0*cd1+cd2\n"
        "    Iosci: .not.(dif1 < sc .or. dif2 < sc)\n"
        "   NoMono: Non monotonic ci2,ci1,cc,cd1,cd2\n"
        "  cc(new): 0.5*(ci1+cd1)\n\n"
        "   Counts-left:     10    12 Counts:     60 (    12) Counts-right:     12    10\n"
        "\n => Only one noisy point was found for this Pattern!\n";
    EXPECT_EQ(Pattern_Test::Read_File(listing), want);

    // Four points are never tested; a zero in the window stops a correction;
    // a monotonic window is left.
    struct Case { std::vector<float> y; int corrected; };
    // The zero case would otherwise qualify: sc is 22.6 and the differences are 70 and 46. In the
    // last case the spikes at indices 2 and 6 each have a full window of their own.
    for (const Case& c : {Case{{10, 60, 12, 10}, 0}, Case{{10, 0, 60, 12, 10}, 0}, Case{{1, 2, 3, 4, 5}, 0},
                          Case{{10, 12, 60, 12, 10, 12, 60, 12, 10}, 2}}) {
        Diffraction_Pattern q = Sampled(0, 1, int(c.y.size()), [](float) { return 0.0f; });
        q.y = c.y;
        // n is shared by the cases, so each call has to set the count afresh instead of adding to
        // it.
        Correct_Noisy_Points(q, n, true, listing);
        EXPECT_EQ(n, c.corrected);
        if (c.corrected == 0) {
            // Exact comparison, as a pattern without a correction must come back unchanged.
            EXPECT_EQ(q.y, c.y);
        }
    }
    EXPECT_NE(Pattern_Test::Read_File(listing).find(" => A   2 noisy points were found for this Pattern!"),
              std::string::npos);
    // A listing that cannot be written is reported; the point is still
    // corrected.
    p.y = {10, 12, 60, 12, 10};
    // Scratch creates only its own folder, not no_folder or x below it, so opening the listing
    // fails.
    Correct_Noisy_Points(p, n, true, Pattern_Test::Scratch("no_folder").string() + "/x/NoisyPoints.inf");
    EXPECT_TRUE(ERR_Patterns);
    EXPECT_EQ(n, 1);
    EXPECT_FLOAT_EQ(p.y[2], 12);
    Diffraction_Pattern empty;
    Correct_Noisy_Points(empty, n);
    EXPECT_EQ(Message(), "No Pattern points are defined");
}
