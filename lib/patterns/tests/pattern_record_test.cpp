/*
 * Checks how the arrays of a Diffraction_Pattern are filled, refused and released, together with
 * the flags that go with them. Each test allocates its own record first, then compares sizes,
 * values and flags. Errors are passed through the library-wide ERR_Patterns state, which the
 * zero-point test clears before it provokes one.
 */
#include <gtest/gtest.h>

#include "patterns/diffraction_patterns.hpp"
#include "pattern_test_support.hpp"

using namespace LTCX_Diffraction_Patterns;

TEST(AllocateDiffractionPattern, FillsEveryArrayAndSetsItsFlags) {
    Diffraction_Pattern p;
    // Set beforehand so that the last check can show that allocating leaves this flag alone.
    p.sigma_is_variance = false;
    p.npts = 3;
    Allocate_Diffraction_Pattern(p);  // the record's own npts
    EXPECT_EQ(p.x.size(), 3u);
    Allocate_Diffraction_Pattern(p, 5);  // another size replaces every array
    EXPECT_EQ(p.npts, 5);
    for (const auto* v : {&p.x, &p.y, &p.sigma, &p.ycalc, &p.bgr}) EXPECT_EQ(*v, std::vector<float>(5, 0.0f));
    // A new point has status 1, while the other arrays start at zero.
    EXPECT_EQ(p.status, std::vector<int>(5, 1));
    EXPECT_EQ(p.n_summed, std::vector<int>(5, 0));
    EXPECT_TRUE(p.has_y && p.has_ycalc && p.has_bgr && p.has_sigma);
    EXPECT_TRUE(p.x_allocated && p.y_allocated && p.ycalc_allocated && p.bgr_allocated && p.sigma_allocated &&
                p.status_allocated);
    EXPECT_FALSE(p.sigma_is_variance);
}

TEST(AllocateDiffractionPattern, ZeroPointsAreReportedAndLeaveTheArrays) {
    Diffraction_Pattern p;
    Allocate_Diffraction_Pattern(p, 4);
    // A marker that must survive the refused call. npts still drops to 0, so afterwards it no
    // longer matches the array sizes.
    p.y[0] = 7;
    Init_Err_Patterns();
    Allocate_Diffraction_Pattern(p, 0);
    EXPECT_TRUE(ERR_Patterns);
    EXPECT_EQ(Pattern_Test::Message(), " Attempt to allocate Diffraction_Pattern with 0-dimension");
    EXPECT_EQ(p.npts, 0);
    EXPECT_EQ(p.y.size(), 4u);
    EXPECT_EQ(p.y[0], 7);
}

TEST(ReleasePatternArrays, FreesTheGroupOfEachMode) {
    struct Case { const char* mode; bool x, y, sigma, status, ycalc, bgr; };
    // true means the array is kept. Lower case, mixed case and a trailing blank are accepted;
    // RIET, one letter short of RIETV, matches no group and frees nothing.
    for (auto c : {Case{"data", 1, 1, 0, 0, 0, 0}, Case{"DATAS ", 1, 1, 1, 0, 0, 0},
                   Case{"RIETV", 1, 1, 1, 0, 1, 1}, Case{"Graph", 1, 1, 1, 1, 0, 0}, Case{"RIET", 1, 1, 1, 1, 1, 1}}) {
        Diffraction_Pattern p;
        Allocate_Diffraction_Pattern(p, 4);
        Release_Pattern_Arrays(p, c.mode);
        EXPECT_EQ(!p.x.empty(), c.x) << c.mode;
        EXPECT_EQ(!p.y.empty() && p.has_y, c.y) << c.mode;
        EXPECT_EQ(!p.sigma.empty(), c.sigma) << c.mode;
        EXPECT_EQ(p.has_sigma && p.sigma_allocated, c.sigma) << c.mode;
        EXPECT_EQ(!p.status.empty() && p.status_allocated, c.status) << c.mode;
        EXPECT_EQ(!p.ycalc.empty() && p.has_ycalc && p.ycalc_allocated, c.ycalc) << c.mode;
        EXPECT_EQ(!p.bgr.empty() && p.has_bgr && p.bgr_allocated, c.bgr) << c.mode;
        // n_summed belongs to none of these groups, so it keeps its size.
        EXPECT_EQ(p.n_summed.size(), 4u) << c.mode;
        Release_Pattern_Arrays(p, c.mode);  // a second time frees nothing more
        EXPECT_EQ(!p.x.empty(), c.x) << c.mode;
    }
}
