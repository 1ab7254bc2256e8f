// Sections and projections of the map, frame images and their sums, the
// intensity scales and the slice of the largest value.
#include <gtest/gtest.h>

#include <cmath>

#include "spectrel2006/detector/detector2d.hpp"

namespace Spectrel2006 {
namespace {

// a 2 x 3 x 4 map with value 100 h + 10 k + l, grids h 0.1 i, k 1 + j, l -l
Detector2D_State Small_Map() {
    Detector2D_State d;
    HKL_Map& m = d.Map;
    m.Map_NH = 2, m.Map_NK = 3, m.Map_NL = 4;
    m.Map_HKL.resize(24);
    // The storage is sized before these 1-based writes. Each digit names one index, m(2, 3, 4) =
    // 234, so swapped axes give a wrong value.
    for (int l = 1; l <= 4; ++l)
        for (int k = 1; k <= 3; ++k)
            for (int h = 1; h <= 2; ++h) m(h, k, l) = float(100 * h + 10 * k + l);
    for (int i = 1; i <= 2; ++i) m.Map_QH.push_back(0.1f * float(i));
    for (int i = 1; i <= 3; ++i) m.Map_QK.push_back(1.0f + float(i));
    for (int i = 1; i <= 4; ++i) m.Map_QL.push_back(-float(i));
    d.Map_Mode = true;
    return d;
}

TEST(Detector_Sections, CutsAndProjectionsAlongEachAxis) {
    struct Case {
        int view;  // 0 H, 1 K, 2 L
        int nx, ny;
        float first_x, last_y;
    } cases[] = {{0, 3, 4, 2.0f, -4.0f}, {1, 2, 4, 0.1f, -4.0f}, {2, 2, 3, 0.1f, 4.0f}};
    for (const Case& c : cases) {
        // A fresh map for each view, since the projection switched on below would otherwise carry
        // over into the next cut.
        Detector2D_State d = Small_Map();
        d.View_H = c.view == 0, d.View_K = c.view == 1, d.View_L = c.view == 2;
        // Slice 2 exists along every axis, even H with its two values.
        d.Current_Frame = 2;
        Build_Map_Section_2D(d);
        ASSERT_EQ(d.Image2D.size(), std::size_t(c.nx * c.ny)) << c.view;
        EXPECT_EQ(d.Pixels_Per_Frame, c.nx * c.ny);
        EXPECT_FLOAT_EQ(d.Plot2D_XMin, c.first_x);
        EXPECT_FLOAT_EQ(d.Plot2D_YMax, c.last_y);
        // element (i, j) of the cut at index 2 along the view axis
        auto value = [&](int i, int j, int s) {
            int idx[3];
            // The two axes left over keep their order, the lower one running along x. For view 1,
            // value(2, 4, 2) gives h = 2, k = 2, l = 4, so 224.
            const int ax = c.view == 0 ? 1 : 0, ay = c.view == 2 ? 1 : 2;
            idx[ax] = i, idx[ay] = j, idx[c.view] = s;
            return float(100 * idx[0] + 10 * idx[1] + idx[2]);
        };
        // x runs fastest in the image: with nx = 3, point (2, 3) is element 2 * 3 + 1 = 7.
        for (int j = 1; j <= c.ny; ++j)
            for (int i = 1; i <= c.nx; ++i)
                EXPECT_FLOAT_EQ(d.Image2D[std::size_t((j - 1) * c.nx + i - 1)], value(i, j, 2));
        d.Projection_On = true;
        Build_Map_Section_2D(d);
        // The projection has to cover all slices although Current_Frame is still 2. Along H the
        // first element is 111 + 211 = 322.
        const int ns = c.view == 0 ? 2 : c.view == 1 ? 3 : 4;
        for (int j = 1; j <= c.ny; ++j)
            for (int i = 1; i <= c.nx; ++i) {
                float sum = 0;
                for (int s = 1; s <= ns; ++s) sum += value(i, j, s);
                EXPECT_FLOAT_EQ(d.Image2D[std::size_t((j - 1) * c.nx + i - 1)], sum);
            }
    }
    Detector2D_State d = Small_Map();
    d.View_L = false, d.View_K = true, d.Current_Frame = 3;
    Build_Map_Section_2D(d);
    EXPECT_NE(d.Plot2D_Title.find("cut at qK:"), std::string::npos);
    EXPECT_NE(d.Plot2D_Title.find("4"), std::string::npos);  // Map_QK(3) = 4
    d.Projection_On = true;
    Build_Map_Section_2D(d);
    EXPECT_EQ(d.Plot2D_Title, "Reciprocal Space contour plot projection along K:");
}

TEST(Detector_Sections, FrameImagesScalesAndTheLargestSlice) {
    Detector2D_State d;
    SXTAL_Numor r;
    r.Numor = 77;
    r.N_Frames = 3;
    r.Counts.Allocate(4, 3);
    for (int f = 1; f <= 3; ++f)
        for (int p = 1; p <= 4; ++p) r.Counts(p, f) = float(p * f);
    // Its logarithm would be -0.69; the log scale is expected to show 0 instead.
    r.Counts(1, 1) = 0.5f;
    // A count of e has natural logarithm 1, which a base-10 scale would miss.
    r.Counts(2, 1) = float(std::exp(1.0));
    // The numor is copied here, so its counts must be complete by now.
    d.Numors2D.push_back(r);
    d.Numor_Index = 1;
    d.Det_NX = 2, d.Det_NY = 2;
    d.Current_Frame = 1;
    d.Intensity_Scale_2D = 1;
    Build_Frame_Image_2D(d);
    EXPECT_FLOAT_EQ(d.Image2D[0], 0.0f);  // 0.5 counts
    EXPECT_NEAR(d.Image2D[1], 1.0f, 1e-6);
    EXPECT_NEAR(d.Image2D[2], std::log(3.0f), 1e-6);
    EXPECT_EQ(d.Plot2D_Title, " 2D contour plot, Numor: 77  Frame: 1");
    // Back to the linear scale, so that the projection is compared as a plain sum of counts.
    d.Intensity_Scale_2D = 0;
    d.Projection_On = true;
    Build_Frame_Image_2D(d);
    // Pixel 4 holds 4, 8 and 12 in the three frames; the counts replaced above belong to pixels 1
    // and 2.
    EXPECT_FLOAT_EQ(d.Image2D[3], 4.0f + 8.0f + 12.0f);
    EXPECT_EQ(d.Plot2D_Title, "2D contour plot of projection for all frames");
    d.Intensity_Scale_2D = 2;
    // The square root of -1 would be NaN and fail the comparison; a negative value must come out
    // as 0.
    d.Image2D = {-1.0f, 0.0f, 9.0f};
    Scale_Image_2D(d);
    EXPECT_EQ(d.Image2D, (std::vector<float>{0.0f, 0.0f, 3.0f}));

    Detector2D_State m = Small_Map();
    m.Map(1, 2, 3) = 1000;  // (h, k, l) = (1, 2, 3)
    m.Map(2, 3, 4) = 1000;  // equal but later: the first stays
    // No view was set, so this is the slice along L. The later maximum would give 4 here, then 2
    // and 3 in the views below.
    EXPECT_EQ(Map_Maximum_Slice(m), 3);
    m.View_L = false, m.View_H = true;
    EXPECT_EQ(Map_Maximum_Slice(m), 1);
    m.View_H = false, m.View_K = true;
    EXPECT_EQ(Map_Maximum_Slice(m), 2);
    Detector2D_State empty;
    // Without a map the result is still a valid 1-based slice number, not 0.
    EXPECT_EQ(Map_Maximum_Slice(empty), 1);
}

}  // namespace
}  // namespace Spectrel2006
