// The images of the 2D display: detector frames (one or all summed) and
// sections of the reciprocal-space map (cuts and projections), on the
// chosen intensity scale, with the plot's title.
#include <cmath>
#include <cstdio>
#include <limits>

#include "spectrel2006/detector/detector2d.hpp"

namespace Spectrel2006 {

namespace {

// The value is padded to at least 12 characters with up to seven significant digits; longer text
// is cut at the buffer's end.
std::string Title_With(const char* text, double v) {
    char b[200];
    std::snprintf(b, sizeof b, " %s %12.7g", text, v);
    return b;
}

}  // namespace

// Works in place on linear values, so it must run just once per freshly built image, after any
// summing. The logarithm is natural and values below 1 become 0, which keeps the result from going
// negative: 100 gives about 4.605, 0.5 gives 0. Scale 0 changes nothing.
void Scale_Image_2D(Detector2D_State& d) {
    if (d.Intensity_Scale_2D == 1)
        for (float& v : d.Image2D) v = v >= 1.0f ? std::log(v) : 0.0f;
    else if (d.Intensity_Scale_2D == 2)
        for (float& v : d.Image2D) v = v > 0.0f ? std::sqrt(v) : 0.0f;
}

void Build_Map_Section_2D(Detector2D_State& d) {
    HKL_Map& m = d.Map;
    const int N[3] = {m.Map_NH, m.Map_NK, m.Map_NL};
    // the axis normal to the section and the two in the plane
    const int normal = d.View_H ? 0 : d.View_K ? 1 : 2;
    // The in-plane axes stay in H, K, L order: normal H gives (K, L), normal K gives (H, L),
    // normal L gives (H, K).
    const int ax = normal == 0 ? 1 : 0, ay = normal == 2 ? 1 : 2;
    const std::vector<float>* grids[3] = {&m.Map_QH, &m.Map_QK, &m.Map_QL};
    const int nx = std::max(N[ax], 0), ny = std::max(N[ay], 0);
    static const char* projection[3] = {"Reciprocal Space contour plot projection along H:",
                                        "Reciprocal Space contour plot projection along K:",
                                        "Reciprocal Space contour plot projection along L:"};
    static const char* cut[3] = {"Reciprocal Space contour plot cut at qH:",
                                 "Reciprocal Space contour plot cut at qK:",
                                 "Reciprocal Space contour plot cut at qL:"};
    // For a map, Current_Frame counts slices along the normal axis from 1. Outside the grid, a cut
    // is titled 0 and its image stays zero; a projection ignores the slice.
    const int slice = d.Current_Frame;
    const bool have_slice = slice >= 1 && slice <= N[normal];
    d.Plot2D_Title = d.Projection_On ? projection[normal]
                                     : Title_With(cut[normal], have_slice ? (*grids[normal])[std::size_t(slice - 1)] : 0.0);
    d.Image2D.assign(std::size_t(nx) * std::size_t(ny), 0.0f);
    // The copy stops at the grid's own length, so a grid shorter than the map dimension is not
    // read past its end.
    d.Image2D_X.assign(grids[ax]->begin(), grids[ax]->begin() + std::min<std::ptrdiff_t>(nx, grids[ax]->size()));
    d.Image2D_Y.assign(grids[ay]->begin(), grids[ay]->begin() + std::min<std::ptrdiff_t>(ny, grids[ay]->size()));
    // Map values are read only if the stored size matches all three dimensions; otherwise the
    // zeros assigned above remain.
    const bool filled = m.Map_HKL.size() == std::size_t(N[0]) * std::size_t(N[1]) * std::size_t(N[2]);
    if (filled && (d.Projection_On || have_slice))
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) {
                int idx[3];
                idx[ax] = i, idx[ay] = j;
                double v = 0;
                if (d.Projection_On) {
                    for (int s = 1; s <= N[normal]; ++s) {
                        idx[normal] = s;
                        v += m(idx[0], idx[1], idx[2]);
                    }
                } else {
                    idx[normal] = slice;
                    v = m(idx[0], idx[1], idx[2]);
                }
                // Row by row with x fastest: for nx = 4, the point i = 2, j = 3 goes to index 2 *
                // 4 + 1 = 9.
                d.Image2D[std::size_t(j - 1) * std::size_t(nx) + std::size_t(i - 1)] = float(v);
            }
    d.Pixels_Per_Frame = nx * ny;
    // An empty grid leaves the earlier plot limits as they were.
    if (!d.Image2D_X.empty()) d.Plot2D_XMin = d.Image2D_X.front(), d.Plot2D_XMax = d.Image2D_X.back();
    if (!d.Image2D_Y.empty()) d.Plot2D_YMin = d.Image2D_Y.front(), d.Plot2D_YMax = d.Image2D_Y.back();
    Scale_Image_2D(d);
}

void Build_Frame_Image_2D(Detector2D_State& d) {
    const std::size_t nx = std::size_t(std::max(d.Det_NX, 0)), ny = std::size_t(std::max(d.Det_NY, 0));
    // Zeroed before the numor is checked, so an invalid index still leaves an image of the
    // detector's size.
    d.Image2D.assign(nx * ny, 0.0f);
    if (d.Numor_Index < 1 || d.Numor_Index > int(d.Numors2D.size())) return;
    const SXTAL_Numor& r = d.Numors2D[std::size_t(d.Numor_Index - 1)];
    if (d.Projection_On) {
        d.Plot2D_Title = "2D contour plot of projection for all frames";
    } else {
        char b[120];
        std::snprintf(b, sizeof b, " 2D contour plot, Numor: %d  Frame: %d", r.Numor, d.Current_Frame);
        d.Plot2D_Title = b;
    }
    const int f1 = d.Projection_On ? 1 : d.Current_Frame, f2 = d.Projection_On ? r.N_Frames : d.Current_Frame;
    const std::size_t npix = nx * ny;
    // Clamped to the stored columns: with 5 columns, frame 7 adds nothing and the image stays
    // zero.
    for (int f = std::max(f1, 1); f <= std::min(f2, r.Counts.cols); ++f) {
        // A column shorter than the detector would be read past its end below.
        if (r.Counts.rows < int(npix)) break;
        const std::span<const float> c = r.Counts.Column(f);
        for (std::size_t p = 0; p < npix; ++p) d.Image2D[p] += c[p];
    }
    Scale_Image_2D(d);
}

// The strict comparison keeps the first of equal maxima, with h running fastest. View_H is tested
// before View_K as in Build_Map_Section_2D, so the result fits that section's slice number: a
// maximum at (4, 2, 9) gives 2 with View_K alone set. An empty map gives 1.
int Map_Maximum_Slice(const Detector2D_State& d) {
    const HKL_Map& m = d.Map;
    float best = -std::numeric_limits<float>::infinity();
    int at[3] = {1, 1, 1};
    for (int l = 1; l <= m.Map_NL; ++l)
        for (int k = 1; k <= m.Map_NK; ++k)
            for (int h = 1; h <= m.Map_NH; ++h)
                if (m(h, k, l) > best) best = m(h, k, l), at[0] = h, at[1] = k, at[2] = l;
    return d.View_H ? at[0] : d.View_K ? at[1] : at[2];
}

}  // namespace Spectrel2006
